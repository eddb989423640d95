# Layer include roots: ${CMAKE_BINARY_DIR}/layers/<layer>/ holds links to the layer's own source folders,
# and a target sees only its own root and those of the layers it links: an upward include is not found.
set(BRAKMOOR_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

# brakmoor_sources(<var> <folder> <name>...): appends src/<folder>/<name>.cpp for each name to <var>.
function(brakmoor_sources var folder)
  set(sources ${${var}})
  foreach(name ${ARGN})
    list(APPEND sources ${PROJECT_SOURCE_DIR}/src/${folder}/${name}.cpp)
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# brakmoor_layer(<target> <layer> <folder>...): links each src/<folder> into the layer's root and puts the
# root on the target's (public) include path.
function(brakmoor_layer target layer)
  set(root ${BRAKMOOR_LAYERS_DIR}/${layer})
  foreach(folder ${ARGN})
    if(folder STREQUAL "platform")
      # The platform's headers one by one: its backends' folders beneath it belong to their own roots.
      file(MAKE_DIRECTORY ${root}/platform)
      file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/*.h)
      file(GLOB links LIST_DIRECTORIES false ${root}/platform/*)
      foreach(link ${links})  # a header since removed
        get_filename_component(name ${link} NAME)
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/platform/${name})
          file(REMOVE ${link})
        endif()
      endforeach()
      foreach(header ${headers})
        get_filename_component(name ${header} NAME)
        file(CREATE_LINK ${header} ${root}/platform/${name} SYMBOLIC)
      endforeach()
    else()
      get_filename_component(parent ${root}/${folder} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      if(NOT IS_SYMLINK ${root}/${folder})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
      endif()
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# brakmoor_layer_probe(<name> <probe file> <layer>... [EXPECT <regex>]): a test compiling one probe file
# against the given layers' roots alone; it passes when the compiler's output matches the regex, or
# without EXPECT when the file compiles.
function(brakmoor_layer_probe name probe)
  cmake_parse_arguments(PROBE "" "EXPECT" "" ${ARGN})
  set(flags -std=c++20 -fsyntax-only)
  foreach(layer ${PROBE_UNPARSED_ARGUMENTS})
    list(APPEND flags -I${BRAKMOOR_LAYERS_DIR}/${layer})
  endforeach()
  add_test(NAME ${name} COMMAND ${CMAKE_CXX_COMPILER} ${flags} ${PROJECT_SOURCE_DIR}/tests/layers/${probe})
  if(PROBE_EXPECT)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${PROBE_EXPECT}")
  endif()
endfunction()
