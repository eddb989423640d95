# Font build: copies the TTF named in assets/fonts.json into ${CMAKE_BINARY_DIR}/assets/fonts/.

set(FONTS_MANIFEST ${PROJECT_SOURCE_DIR}/assets/fonts.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FONTS_MANIFEST})
file(READ ${FONTS_MANIFEST} _fonts_json)
string(JSON FONT_PACKAGE ERROR_VARIABLE _fonts_error GET ${_fonts_json} package)
if(_fonts_error)
  message(FATAL_ERROR "${FONTS_MANIFEST}: /package: ${_fonts_error}")
endif()
string(JSON FONT_FILE ERROR_VARIABLE _fonts_error GET ${_fonts_json} file)
if(_fonts_error)
  message(FATAL_ERROR "${FONTS_MANIFEST}: /file: ${_fonts_error}")
endif()
if(NOT FONT_FILE MATCHES "\\.ttf$")
  message(FATAL_ERROR "${FONTS_MANIFEST}: /file: \"${FONT_FILE}\" is not a .ttf file")
endif()
if(NOT EXISTS ${FONT_FILE})
  message(FATAL_ERROR "Font ${FONT_FILE} not found: install the Debian package ${FONT_PACKAGE} (scripts/install-deps.sh)")
endif()

get_filename_component(_font_name ${FONT_FILE} NAME)
set(FONT_OUT_DIR ${CMAKE_BINARY_DIR}/assets/fonts)
set(FONT_OUT ${FONT_OUT_DIR}/${_font_name})
file(MAKE_DIRECTORY ${FONT_OUT_DIR})
add_custom_command(OUTPUT ${FONT_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${FONT_FILE} ${FONT_OUT}
  DEPENDS ${FONT_FILE} ${FONTS_MANIFEST}
  COMMENT "Copying the font ${_font_name}"
  VERBATIM)
add_custom_target(brakmoor_fonts DEPENDS ${FONT_OUT})
add_dependencies(brakmoor_assets brakmoor_fonts)
