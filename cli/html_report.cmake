# The HTML report's browser code, built into the tool: the engraving library from the npm
# packages that scripts/setup.sh installs (package.json pins its version), and the page's
# own script and style. Without the library the tool builds, and --format html says what
# to install.
set(HOLDSYNC_ENGRAVER_SCRIPT ${CMAKE_SOURCE_DIR}/node_modules/verovio/dist/verovio-toolkit-wasm.js
    CACHE FILEPATH "The engraving library's browser script that the HTML report inlines")
# The library's build that reads Humdrum **kern besides, and the toolkit that drives it: a report
# carries them instead when it draws a **kern score.
set(HOLDSYNC_ENGRAVER_HUMDRUM_MODULE ${CMAKE_SOURCE_DIR}/node_modules/verovio/dist/verovio-module-hum.mjs
    CACHE FILEPATH "The engraving library's module that reads Humdrum, which the HTML report inlines for **kern")
set(HOLDSYNC_ENGRAVER_TOOLKIT_MODULE ${CMAKE_SOURCE_DIR}/node_modules/verovio/dist/verovio.mjs
    CACHE FILEPATH "The engraving library's toolkit module, inlined with its Humdrum module")
option(HOLDSYNC_REQUIRE_HTML_REPORT "Fail when the HTML report's engraving library is missing" OFF)
if(EMSCRIPTEN)
  # The web page carries the browser code itself, once: the tool inside it embeds none and
  # offers no HTML report.
  target_sources(holdsync_cli_core PRIVATE html_assets.cpp report_html.cpp)
  return()
endif()

set(page_script ${CMAKE_CURRENT_SOURCE_DIR}/html/report.js)
set(page_style ${CMAKE_CURRENT_SOURCE_DIR}/html/report.css)
set(embedded ${page_script} ${page_style})
set(definitions HOLDSYNC_PAGE_SCRIPT_FILE="${page_script}" HOLDSYNC_PAGE_STYLE_FILE="${page_style}")
if(EXISTS ${HOLDSYNC_ENGRAVER_SCRIPT})
  list(APPEND embedded ${HOLDSYNC_ENGRAVER_SCRIPT})
  list(APPEND definitions HOLDSYNC_ENGRAVER_FILE="${HOLDSYNC_ENGRAVER_SCRIPT}")
  if(EXISTS ${HOLDSYNC_ENGRAVER_HUMDRUM_MODULE} AND EXISTS ${HOLDSYNC_ENGRAVER_TOOLKIT_MODULE})
    list(APPEND embedded ${HOLDSYNC_ENGRAVER_HUMDRUM_MODULE} ${HOLDSYNC_ENGRAVER_TOOLKIT_MODULE})
    list(APPEND definitions HOLDSYNC_ENGRAVER_HUMDRUM_FILE="${HOLDSYNC_ENGRAVER_HUMDRUM_MODULE}"
         HOLDSYNC_ENGRAVER_TOOLKIT_FILE="${HOLDSYNC_ENGRAVER_TOOLKIT_MODULE}")
  endif()
  set(HOLDSYNC_HTML_REPORT ON PARENT_SCOPE)
elseif(HOLDSYNC_REQUIRE_HTML_REPORT)
  message(FATAL_ERROR "The HTML report's engraving library is missing (${HOLDSYNC_ENGRAVER_SCRIPT}): run scripts/setup.sh")
else()
  message(WARNING "The HTML report's engraving library is missing (${HOLDSYNC_ENGRAVER_SCRIPT}): "
                  "--format html will not work until scripts/setup.sh has run and the build is configured again")
  set(HOLDSYNC_HTML_REPORT OFF PARENT_SCOPE)
endif()

target_sources(holdsync_cli_core PRIVATE html_assets.cpp report_html.cpp)
set_source_files_properties(html_assets.cpp PROPERTIES
  COMPILE_DEFINITIONS "${definitions}" OBJECT_DEPENDS "${embedded}")
