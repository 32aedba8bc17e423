# Puts the page together (cmake -P): OUT/index.html, page.js, worker.js and
# plotview.wasm for a static host, and OUT/plotview.html, everything in one
# file for file:// (the worker's script inline, started from a blob).
# Inputs: SOURCE (web/), OUT, SPLIT_JS and SINGLE_JS (the two module glues).
file(READ ${SOURCE}/index.html page_html)
file(READ ${SOURCE}/page.css page_css)
file(READ ${SOURCE}/page.js page_js)
file(READ ${SOURCE}/worker.js worker_js)
file(READ ${SPLIT_JS} split_glue)
file(READ ${SINGLE_JS} single_glue)
string(REPLACE "@PAGE_CSS@" "${page_css}" page_html "${page_html}")

file(MAKE_DIRECTORY ${OUT})
string(REPLACE "@PAGE_SCRIPTS@" "<script src=\"page.js\"></script>" hosted "${page_html}")
file(WRITE ${OUT}/index.html.part "${hosted}")
file(WRITE ${OUT}/page.js.part "${page_js}")
file(WRITE ${OUT}/worker.js.part "${split_glue}\n${worker_js}")
get_filename_component(split_dir ${SPLIT_JS} DIRECTORY)
file(COPY_FILE ${split_dir}/plotview.wasm ${OUT}/plotview.wasm.part)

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
foreach(name IN ITEMS index.html page.js worker.js plotview.wasm plotview.html)
  file(RENAME ${OUT}/${name}.part ${OUT}/${name})
endforeach()
