// Libraries opened at run time: dlopen, the functions looked up, and a
// missing or broken library told by its Debian package instead of the
// dynamic loader's text. Relies on dlopen/dlsym (POSIX); limits: the
// loader's reason is kept only as its last part ("file too short").
#include "host/dynlib.h"

#include <cstdlib>

namespace dynlib {

namespace {

// The test hook's list, read once: ":soname:soname:".
const std::string& missing_for_test() {
    static const std::string list = [] {
        const char* env = std::getenv("PLOTVIEW_TEST_MISSING_LIBS");
        std::string colons;  // appended piece by piece: g++ 12 -Wrestrict false positive
        if (env && *env) colons.append(":").append(env).append(":");
        return colons;
    }();
    return list;
}

bool hidden_for_test(const char* soname) {
    std::string word;
    word.append(":").append(soname).append(":");
    return missing_for_test().find(word) != std::string::npos;
}

// The loader's text is "file: reason" for the library itself, or for a
// library it needs; the file's name without its folder.
std::string failing_file(const std::string& text) {
    const std::string file = text.substr(0, text.find(':'));
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

std::string last_part(const std::string& text) {
    const std::size_t colon = text.rfind(": ");
    return colon == std::string::npos ? text : text.substr(colon + 2);
}

}  // namespace

void* open(const Library& lib, const Symbol* symbols, std::size_t count, std::string* why) {
    const std::string package = std::string("Debian package ") + lib.package;
    const bool hidden = hidden_for_test(lib.soname);
    void* handle = hidden ? nullptr : dlopen(lib.soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = hidden ? nullptr : dlerror();
        const std::string text = error ? error : "";
        const std::string file = failing_file(text), reason = last_part(text);
        const bool itself = file == lib.soname;
        if (hidden || (itself && reason == "No such file or directory"))
            *why = std::string(lib.soname) + " is not installed (" + package + ")";
        else
            *why = std::string(lib.soname) + " cannot be loaded (" +
                   (itself || file.empty() ? reason : file + ": " + reason) + "): reinstall the " + package;
        return nullptr;
    }
    for (std::size_t i = 0; i < count; ++i) {
        void* p = dlsym(handle, symbols[i].name);
        if (!p) {
            *why = std::string(lib.soname) + " lacks " + symbols[i].name + " (" + lib.needs +
                   " is needed: " + package + ")";
            return nullptr;  // the handle stays open, as a loaded library would
        }
        std::memcpy(symbols[i].slot, &p, sizeof p);
    }
    return handle;
}

}  // namespace dynlib
