# The Debian package: `cpack -G DEB` makes plotview_VERSION_ARCH.deb from the
# install rules. Relies on CPack's DEB generator, dpkg-shlibdeps and gzip; the
# staged tree is finished by cmake/DebianStage.cmake.in. One binary package.

set(CPACK_PACKAGE_NAME plotview)
set(CPACK_PACKAGE_VENDOR "the plotview developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "previewer for pen-plotter command files")
set(CPACK_PACKAGE_DESCRIPTION
  "plotview shows pen-plotter command files on a 640 x 400, eight-colour screen,\n"
  "exactly as a personal computer of the 1980s drew them: in a window (SDL2), or\n"
  "as a picture in the terminal itself, also over SSH (sixel, kitty or iTerm2\n"
  "images, or coloured Unicode symbols), and puts that screen on paper through\n"
  "its screen copier gcopym. Its convert mode writes PNG, PDF, PostScript, SVG\n"
  "or sixel without a window.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(PLOTVIEW_PACKAGE_MAINTAINER "plotview developers <plotview@example.org>"
    CACHE STRING "The Maintainer field of the Debian package (name <address>)")
set(CPACK_PACKAGE_CONTACT "${PLOTVIEW_PACKAGE_MAINTAINER}")
set(PLOTVIEW_HOMEPAGE "https://plotview.example.org/"
    CACHE STRING "The Homepage field of the Debian package: where the project lives")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PLOTVIEW_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as dh_strip does, by the stage script below.

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time (dlopen) only by the runs that need them, so
# dpkg-shlibdeps cannot see them: the window (SDL2), pages (cairo) and the
# terminal picture (chafa).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0, libcairo2, libchafa0")

# What dh_installchangelogs, dh_installdocs and dh_compress would do.
find_program(PLOTVIEW_GZIP gzip REQUIRED)
set(PLOTVIEW_DEBIAN_SOURCE "${PROJECT_SOURCE_DIR}")
configure_file(cmake/DebianStage.cmake.in DebianStage.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_BINARY_DIR}/DebianStage.cmake")

# What lintian (--pedantic --display-info) still says, and why it stays:
#   extra-license-file: LICENSE is installed beside the README that links to
#     it; the copyright file holds the same text.
#   hardening-no-bindnow: the project's own flags have no -Wl,-z,now; Debian's
#     come from dpkg-buildflags (the README says how), which ./test.sh uses.
#   hardening-no-fortify-functions: the same for -D_FORTIFY_SOURCE, which
#     dpkg-buildflags adds to CPPFLAGS.
#   spelling-error-in-binary: only in a sanitizer build (PLOTVIEW_SANITIZE),
#     whose global-variable records keep the name of the reader's comand
#     through strip; no one ships that build.
include(CPack)
