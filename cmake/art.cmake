# Art build: every SVG under assets/art -> PNG -> atlas pages + atlas.json, twice: at the reference size
# (assets/, what the 854x480 reference screen draws) and at twice it (assets/hd/, the sharper set for tall
# screens). The generated map grounds are drawn once, at one and a half times the reference size, into
# opaque JPEG pages of their own (assets/grounds/map_ground_NN.jpg and its atlas.json) that both sets share:
# a screen draws one ground at a time, so one compressed picture per map is all a phone has to fetch.

# The packer as a library (tests call it directly) and its command-line tool.
add_library(brakmoor_atlas_pack STATIC ${PROJECT_SOURCE_DIR}/src/tools/atlas_pack.cpp)
target_link_libraries(brakmoor_atlas_pack PUBLIC brakmoor_options stb_lib nlohmann_json::nlohmann_json)
brakmoor_layer(brakmoor_atlas_pack tools tools)
target_link_libraries(brakmoor_tools PUBLIC brakmoor_atlas_pack)
add_executable(brakmoor-atlas ${PROJECT_SOURCE_DIR}/src/tools/brakmoor_atlas_main.cpp)
target_link_libraries(brakmoor-atlas PRIVATE brakmoor_atlas_pack)

find_program(RSVG_CONVERT rsvg-convert)
if(NOT RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: install the Debian package librsvg2-bin (scripts/install-deps.sh)")
endif()

set(ART_PNG_DIR ${CMAKE_BINARY_DIR}/art_png)
set(ART_GEN_DIR ${CMAKE_BINARY_DIR}/art_gen)
set(ART_OUT_DIR ${CMAKE_BINARY_DIR}/assets)
set(ART_HD_PNG_DIR ${ART_PNG_DIR}/hd)
set(ART_HD_OUT_DIR ${ART_OUT_DIR}/hd)
file(MAKE_DIRECTORY ${ART_PNG_DIR} ${ART_HD_PNG_DIR} ${ART_GEN_DIR} ${ART_OUT_DIR} ${ART_HD_OUT_DIR})

file(GLOB_RECURSE ART_SVGS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/art/*.svg)
list(SORT ART_SVGS)

set(ART_PNGS)
set(ART_HD_PNGS)
set(ART_STEMS)
set(ART_STEM_SOURCES)

# Sprite names are file stems, so two sources with one stem would fight over one PNG.
macro(brakmoor_art_claim_stem stem source)
  list(FIND ART_STEMS ${stem} _art_found)
  if(NOT _art_found EQUAL -1)
    list(GET ART_STEM_SOURCES ${_art_found} _art_other)
    message(FATAL_ERROR "Duplicate sprite name \"${stem}\": ${_art_other} and ${source}")
  endif()
  list(APPEND ART_STEMS ${stem})
  list(APPEND ART_STEM_SOURCES ${source})
endmacro()

# Page groups, packed in this order: what one sorting-order band of a battle draws (units with their
# shadows and bars, effects, decorations, the HUD) shares a page, so the renderer's batches stay long.
# The HUD's rarely shown panels sit in a folder of their own, so the sharper set keeps the HUD on one page.
# Groups are the folders under assets/art; folders not listed here follow in name order.
set(ART_GROUP_ORDER units effects decor ui ui/panels menu map_thumbs)
# Groups of wholly opaque pictures (the menu's map thumbnails): a page holding only these is a JPEG.
set(ART_OPAQUE_GROUPS map_thumbs)
set(ART_GROUPS)

# Records that `png` (and its sharper twin `hd_png`) is packed with `group`.
macro(brakmoor_art_group group png hd_png)
  string(MAKE_C_IDENTIFIER "${group}" _art_gid)
  if(NOT ART_GROUP_${_art_gid}_SEEN)
    set(ART_GROUP_${_art_gid}_SEEN TRUE)
    list(APPEND ART_GROUPS ${group})
  endif()
  list(APPEND ART_GROUP_${_art_gid}_PNGS ${png})
  list(APPEND ART_GROUP_${_art_gid}_HD_PNGS ${hd_png})
endmacro()

# Pictures the sharper set keeps at the reference size: the scene-change cover is a dark, soft full-screen
# texture drawn at an explicit size, where twice the pixels (7 MB of texture) would show no difference.
set(ART_SAME_IN_BOTH_SETS cover)

# One SVG to its PNGs at the reference size and at twice it, collected for the two packs.
macro(brakmoor_art_rasterise stem svg)
  set(_art_png ${ART_PNG_DIR}/${stem}.png)
  set(_art_hd_png ${ART_HD_PNG_DIR}/${stem}.png)
  set(_art_hd_zoom 2)
  if(${stem} IN_LIST ART_SAME_IN_BOTH_SETS)
    set(_art_hd_zoom 1)
  endif()
  add_custom_command(OUTPUT ${_art_png} ${_art_hd_png}
    COMMAND ${RSVG_CONVERT} --zoom 1 --format png -o ${_art_png} ${svg}
    COMMAND ${RSVG_CONVERT} --zoom ${_art_hd_zoom} --format png -o ${_art_hd_png} ${svg}
    DEPENDS ${svg}
    COMMENT "Rasterising ${stem}"
    VERBATIM)
  list(APPEND ART_PNGS ${_art_png})
  list(APPEND ART_HD_PNGS ${_art_hd_png})
endmacro()

foreach(svg ${ART_SVGS})
  get_filename_component(stem ${svg} NAME_WE)
  brakmoor_art_claim_stem(${stem} ${svg})
  brakmoor_art_rasterise(${stem} ${svg})
  file(RELATIVE_PATH _art_rel ${PROJECT_SOURCE_DIR}/assets/art ${svg})
  get_filename_component(_art_folder ${_art_rel} DIRECTORY)
  if(_art_folder STREQUAL "")
    set(_art_folder art)
  endif()
  brakmoor_art_group(${_art_folder} ${_art_png} ${_art_hd_png})
endforeach()
set(ART_GROUND_PNGS)
set(ART_GROUND_PNG_DIR ${ART_PNG_DIR}/grounds)
set(ART_GROUND_OUT_DIR ${ART_OUT_DIR}/grounds)
set(ART_GROUND_SCALE 1.5)
set(ART_GROUND_JPEG_QUALITY 88)
file(MAKE_DIRECTORY ${ART_GROUND_PNG_DIR} ${ART_GROUND_OUT_DIR})

# Map grounds: brakmoor-mapart draws each data/maps/mapNN.json as an SVG, rasterised like the rest.
if(TARGET brakmoor-mapart)
  file(GLOB MAP_JSONS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/maps/map*.json)
  list(SORT MAP_JSONS)
  foreach(json ${MAP_JSONS})
    get_filename_component(name ${json} NAME)
    if(NOT name MATCHES "^map([0-9][0-9])\\.json$")
      continue()
    endif()
    set(stem map_ground_${CMAKE_MATCH_1})
    brakmoor_art_claim_stem(${stem} ${json})
    set(svg ${ART_GEN_DIR}/${stem}.svg)
    add_custom_command(OUTPUT ${svg}
      COMMAND $<TARGET_FILE:brakmoor-mapart> ${json} ${svg}
      DEPENDS ${json} brakmoor-mapart
      COMMENT "Drawing ${stem}"
      VERBATIM)
    set(_ground_png ${ART_GROUND_PNG_DIR}/${stem}.png)
    add_custom_command(OUTPUT ${_ground_png}
      COMMAND ${RSVG_CONVERT} --zoom ${ART_GROUND_SCALE} --format png -o ${_ground_png} ${svg}
      DEPENDS ${svg}
      COMMENT "Rasterising ${stem}"
      VERBATIM)
    list(APPEND ART_GROUND_PNGS ${_ground_png})
    # The menu's picture of the map: the same ground drawn small (156 x 117 reference pixels, and at 2x).
    set(thumb map_thumb_${CMAKE_MATCH_1})
    brakmoor_art_claim_stem(${thumb} ${json})
    set(_thumb_png ${ART_PNG_DIR}/${thumb}.png)
    set(_thumb_hd_png ${ART_HD_PNG_DIR}/${thumb}.png)
    add_custom_command(OUTPUT ${_thumb_png} ${_thumb_hd_png}
      COMMAND ${RSVG_CONVERT} --width 156 --height 117 --format png -o ${_thumb_png} ${svg}
      COMMAND ${RSVG_CONVERT} --width 312 --height 234 --format png -o ${_thumb_hd_png} ${svg}
      DEPENDS ${svg}
      COMMENT "Rasterising ${thumb}"
      VERBATIM)
    list(APPEND ART_PNGS ${_thumb_png})
    list(APPEND ART_HD_PNGS ${_thumb_hd_png})
    brakmoor_art_group(map_thumbs ${_thumb_png} ${_thumb_hd_png})
  endforeach()
endif()

# The packer reads its inputs from a list file (the command line would be too long for a few hundred
# sprites); file(GENERATE) rewrites it only when the list changes, so the atlas is not rebuilt for nothing.
# Each group's files follow its "@group NAME" line.
set(_art_order ${ART_GROUP_ORDER})
set(_art_rest ${ART_GROUPS})
list(REMOVE_ITEM _art_rest ${ART_GROUP_ORDER})
list(SORT _art_rest)
list(APPEND _art_order ${_art_rest})
set(ART_LIST_TEXT "")
set(ART_HD_LIST_TEXT "")
foreach(group ${_art_order})
  string(MAKE_C_IDENTIFIER "${group}" _art_gid)
  if(NOT ART_GROUP_${_art_gid}_SEEN)
    continue()
  endif()
  list(JOIN ART_GROUP_${_art_gid}_PNGS "\n" _art_text)
  list(JOIN ART_GROUP_${_art_gid}_HD_PNGS "\n" _art_hd_text)
  set(_art_flags "")
  if(group IN_LIST ART_OPAQUE_GROUPS)
    set(_art_flags " jpeg")
  endif()
  string(APPEND ART_LIST_TEXT "@group ${group}${_art_flags}\n${_art_text}\n")
  string(APPEND ART_HD_LIST_TEXT "@group ${group}${_art_flags}\n${_art_hd_text}\n")
endforeach()
list(JOIN ART_GROUND_PNGS "\n" _art_text)
set(ART_GROUND_LIST ${ART_GROUND_PNG_DIR}/atlas_inputs.txt)
file(GENERATE OUTPUT ${ART_GROUND_LIST} CONTENT "@group map_grounds alone\n${_art_text}\n")
set(ART_LIST ${ART_PNG_DIR}/atlas_inputs.txt)
file(GENERATE OUTPUT ${ART_LIST} CONTENT "${ART_LIST_TEXT}")
set(ART_HD_LIST ${ART_HD_PNG_DIR}/atlas_inputs.txt)
file(GENERATE OUTPUT ${ART_HD_LIST} CONTENT "${ART_HD_LIST_TEXT}")

add_custom_command(OUTPUT ${ART_OUT_DIR}/atlas.json
  BYPRODUCTS ${ART_OUT_DIR}/atlas_0.png
  COMMAND $<TARGET_FILE:brakmoor-atlas> --out ${ART_OUT_DIR} --scale 1 --list ${ART_LIST}
  DEPENDS brakmoor-atlas ${ART_PNGS} ${ART_LIST}
  COMMENT "Packing the sprite atlas"
  VERBATIM)
add_custom_command(OUTPUT ${ART_HD_OUT_DIR}/atlas.json
  BYPRODUCTS ${ART_HD_OUT_DIR}/atlas_0.png
  COMMAND $<TARGET_FILE:brakmoor-atlas> --out ${ART_HD_OUT_DIR} --scale 2 --list ${ART_HD_LIST}
  DEPENDS brakmoor-atlas ${ART_HD_PNGS} ${ART_HD_LIST}
  COMMENT "Packing the sharper sprite atlas"
  VERBATIM)
add_custom_command(OUTPUT ${ART_GROUND_OUT_DIR}/atlas.json
  COMMAND $<TARGET_FILE:brakmoor-atlas> --out ${ART_GROUND_OUT_DIR} --scale ${ART_GROUND_SCALE}
          --jpeg ${ART_GROUND_JPEG_QUALITY} --list ${ART_GROUND_LIST}
  DEPENDS brakmoor-atlas ${ART_GROUND_PNGS} ${ART_GROUND_LIST}
  COMMENT "Compressing the map grounds"
  VERBATIM)
add_custom_target(brakmoor_atlas DEPENDS ${ART_OUT_DIR}/atlas.json ${ART_HD_OUT_DIR}/atlas.json ${ART_GROUND_OUT_DIR}/atlas.json)
add_dependencies(brakmoor_assets brakmoor_atlas)
