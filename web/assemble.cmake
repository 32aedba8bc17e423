# Puts the page together (cmake -P): OUT/index.html, page.js, worker.js and
# plotview.wasm for a static host, with plotview-pen.js and plotview-pen.wasm
# that the worker loads for a saved SVG; and OUT/plotview.html, everything in
# one file for file:// (the worker's script inline, started from a blob, with
# the pen module, which draws as well). Inputs: SOURCE (web/), OUT, SPLIT_JS
# (the drawing module's glue), PEN_JS (the pen module's) and SINGLE_JS (the
# pen module's glue with its .wasm inside).
file(READ ${SOURCE}/index.html page_html)
file(READ ${SOURCE}/page.css page_css)
file(READ ${SOURCE}/page.js page_js)
file(READ ${SOURCE}/worker.js worker_js)
file(READ ${SPLIT_JS} split_glue)
file(READ ${SINGLE_JS} single_glue)
file(READ ${PEN_JS} pen_glue)
string(REPLACE "@PAGE_CSS@" "${page_css}" page_html "${page_html}")

file(MAKE_DIRECTORY ${OUT})
string(REPLACE "@PAGE_SCRIPTS@" "<script src=\"page.js\"></script>" hosted "${page_html}")
file(WRITE ${OUT}/index.html.part "${hosted}")
file(WRITE ${OUT}/page.js.part "${page_js}")
file(WRITE ${OUT}/worker.js.part "${split_glue}\n${worker_js}")
get_filename_component(split_dir ${SPLIT_JS} DIRECTORY)
file(COPY_FILE ${split_dir}/plotview.wasm ${OUT}/plotview.wasm.part)
file(WRITE ${OUT}/plotview-pen.js.part "${pen_glue}")
get_filename_component(pen_dir ${PEN_JS} DIRECTORY)
file(COPY_FILE ${pen_dir}/plotview-pen.wasm ${OUT}/plotview-pen.wasm.part)

# Inline, a script ends at its first "</script": the glue and the page's
# scripts must not hold one.
set(single_worker "${single_glue}\n${worker_js}")
foreach(text IN ITEMS single_worker page_js)
  string(TOLOWER "${${text}}" lowered)
  string(FIND "${lowered}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "assemble: ${text} holds \"</script\" and cannot be inlined")
  endif()
endforeach()
string(REPLACE "@PAGE_SCRIPTS@"
  "<script type=\"text/plain\" id=\"worker-source\">${single_worker}</script>\n<script>${page_js}</script>"
  single "${page_html}")
file(WRITE ${OUT}/plotview.html.part "${single}")

# Each output appears whole under its name.
foreach(name IN ITEMS index.html page.js worker.js plotview.wasm plotview-pen.js plotview-pen.wasm
                     plotview.html)
  file(RENAME ${OUT}/${name}.part ${OUT}/${name})
endforeach()
