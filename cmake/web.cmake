# Browser build: the game as a page in the build folder: index.html, index.js, index.wasm, index.data
# (the designer data and the built assets, packed) and page.js.
set(BRAKMOOR_HOST_ASSETS "" CACHE PATH "The assets folder of a native build (atlas, sounds, fonts)")
if(NOT EXISTS "${BRAKMOOR_HOST_ASSETS}/atlas.json")
  message(FATAL_ERROR "BRAKMOOR_HOST_ASSETS has no built assets (atlas.json): build with scripts/web.sh")
endif()

set(WEB_DIR ${PROJECT_SOURCE_DIR}/src/platform/web)
# The browser backend: the platform's second implementation, on its own include root.
brakmoor_sources(WEB_SOURCES platform/web web_app web_services)
add_executable(brakmoor src/app/main.cpp src/app/web_state.cpp ${WEB_SOURCES})
target_link_libraries(brakmoor PRIVATE brakmoor_game brakmoor_sdl)
brakmoor_layer(brakmoor web platform/web)
set_target_properties(brakmoor PROPERTIES OUTPUT_NAME index SUFFIX ".html")
target_link_options(brakmoor PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sMINIFY_HTML=0 -lidbfs.js
  -sEXPORTED_FUNCTIONS=_main,_BrakmoorWebBack,_BrakmoorWebState,_BrakmoorWebLastReplay -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
  # SDL's audio reaches for page helpers the toolchain leaves out unless named (page_helpers.json): the sound
  # context resumed by a touch, and the calls into its callback.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_DIR}/page_helpers.json
  "SHELL:--shell-file ${WEB_DIR}/shell.html" "SHELL:--pre-js ${WEB_DIR}/storage.js"
  "SHELL:--preload-file ${BRAKMOOR_HOST_ASSETS}@/assets" "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/data@/data")

# The packed files are read at link time: a changed data file, asset or page file links the page again.
file(GLOB_RECURSE WEB_PACKED CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/* ${BRAKMOOR_HOST_ASSETS}/*)
set_property(TARGET brakmoor APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/shell.html ${WEB_DIR}/page.js ${WEB_DIR}/storage.js ${WEB_DIR}/page_helpers.json
  ${WEB_PACKED})
add_custom_command(TARGET brakmoor POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/page.js $<TARGET_FILE_DIR:brakmoor>/page.js)
