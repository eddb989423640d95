# Browser build: the game as a page in its own folder (page/ in the build folder), holding the page's files only:
# index.html/js/wasm, a small index.data (the designer data, the font, both atlas manifests and the file index),
# page.js, the service worker, the web app manifest and its icons, and assets/... fetched as the game needs them.
set(BRAKMOOR_HOST_ASSETS "" CACHE PATH "The assets folder of a native build (atlas, sounds, fonts)")
if(NOT EXISTS "${BRAKMOOR_HOST_ASSETS}/atlas.json")
  message(FATAL_ERROR "BRAKMOOR_HOST_ASSETS has no built assets (atlas.json): build with scripts/web.sh")
endif()
find_program(BRAKMOOR_NODE NAMES node nodejs REQUIRED)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

set(WEB_DIR ${PROJECT_SOURCE_DIR}/src/platform/web)
set(WEB_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set(WEB_INDEX ${CMAKE_BINARY_DIR}/page-index/files.json)
set(WEB_ICONS ${CMAKE_BINARY_DIR}/page-icons)

# The file index: every served asset with its size and hash, and the version they make together.
file(GLOB_RECURSE WEB_HOST_FILES CONFIGURE_DEPENDS ${BRAKMOOR_HOST_ASSETS}/*)
add_custom_command(OUTPUT ${WEB_INDEX}
  COMMAND ${BRAKMOOR_NODE} ${WEB_DIR}/make_page.js index ${BRAKMOOR_HOST_ASSETS} ${WEB_INDEX}
  DEPENDS ${WEB_DIR}/make_page.js ${WEB_HOST_FILES}
  COMMENT "Indexing the page's asset files"
  VERBATIM)
# The installed page's icons, from the game's icon.
set(WEB_ICON_FILES)
foreach(size 192 512)
  add_custom_command(OUTPUT ${WEB_ICONS}/icon-${size}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_ICONS}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --format png -o ${WEB_ICONS}/icon-${size}.png
            ${PROJECT_SOURCE_DIR}/assets/icon/brakmoor.svg
    DEPENDS ${PROJECT_SOURCE_DIR}/assets/icon/brakmoor.svg
    COMMENT "Rasterising the page's ${size}px icon"
    VERBATIM)
  list(APPEND WEB_ICON_FILES ${WEB_ICONS}/icon-${size}.png)
endforeach()
add_custom_target(brakmoor_page_inputs DEPENDS ${WEB_INDEX} ${WEB_ICON_FILES})

# The browser backend: the platform's second implementation, on its own include root.
brakmoor_sources(WEB_SOURCES platform/web web_app web_asset_fetch web_services)
add_executable(brakmoor src/app/main.cpp src/app/web_state.cpp ${WEB_SOURCES})
add_dependencies(brakmoor brakmoor_page_inputs)
target_link_libraries(brakmoor PRIVATE brakmoor_game brakmoor_sdl)
brakmoor_layer(brakmoor web platform/web)
set_target_properties(brakmoor PROPERTIES OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${WEB_PAGE_DIR})
target_link_options(brakmoor PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sMINIFY_HTML=0 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_BrakmoorWebBack,_BrakmoorWebState,_BrakmoorWebLastReplay,_BrakmoorWebAssets
  -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
  # SDL's audio reaches for page helpers the toolchain leaves out unless named (page_helpers.json): the sound
  # context resumed by a touch, and the calls into its callback.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_DIR}/page_helpers.json
  "SHELL:--shell-file ${WEB_DIR}/shell.html" "SHELL:--pre-js ${WEB_DIR}/storage.js"
  "SHELL:--pre-js ${WEB_DIR}/asset_fetch.js"
  # Packed: only what the first frame cannot do without. Every other asset is fetched from assets/ when needed.
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/data"
  "SHELL:--preload-file ${BRAKMOOR_HOST_ASSETS}/fonts@/assets/fonts"
  "SHELL:--preload-file ${BRAKMOOR_HOST_ASSETS}/atlas.json@/assets/atlas.json"
  "SHELL:--preload-file ${BRAKMOOR_HOST_ASSETS}/hd/atlas.json@/assets/hd/atlas.json"
  "SHELL:--preload-file ${WEB_INDEX}@/assets/files.json")

# The packed files are read at link time: a changed data file, packed asset, file index or page file links the
# page again (and the step below puts the page folder together again).
file(GLOB_RECURSE WEB_PACKED CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/* ${BRAKMOOR_HOST_ASSETS}/fonts/*)
set_property(TARGET brakmoor APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/shell.html ${WEB_DIR}/page.js ${WEB_DIR}/storage.js
  ${WEB_DIR}/asset_fetch.js ${WEB_DIR}/page_helpers.json ${WEB_DIR}/sw.js ${WEB_DIR}/manifest.webmanifest
  ${WEB_DIR}/make_page.js ${WEB_INDEX} ${WEB_ICON_FILES} ${BRAKMOOR_HOST_ASSETS}/atlas.json
  ${BRAKMOOR_HOST_ASSETS}/hd/atlas.json ${WEB_PACKED})
add_custom_command(TARGET brakmoor POST_BUILD
  COMMAND ${BRAKMOOR_NODE} ${WEB_DIR}/make_page.js page ${BRAKMOOR_HOST_ASSETS} ${WEB_INDEX} ${WEB_DIR} ${WEB_ICONS}
          ${WEB_PAGE_DIR}
  VERBATIM)
