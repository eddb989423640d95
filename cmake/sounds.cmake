# Synthesised sounds: the brakmoor-sfx tool and one WAV clip per recipe in assets/sounds and assets/music.

# The synthesiser as a library: linked by the tool and, through brakmoor_tools, by the tests.
add_library(brakmoor_sfx_synth STATIC ${PROJECT_SOURCE_DIR}/src/tools/sfx_synth.cpp)
target_link_libraries(brakmoor_sfx_synth PUBLIC brakmoor_options nlohmann_json::nlohmann_json)
# Rendering a minute of music in an unoptimised build is slow; the clips are the same either way.
target_compile_options(brakmoor_sfx_synth PRIVATE $<$<CONFIG:Debug>:-O2>)
target_link_libraries(brakmoor_tools PUBLIC brakmoor_sfx_synth)

add_executable(brakmoor-sfx ${PROJECT_SOURCE_DIR}/src/tools/brakmoor_sfx_main.cpp)
target_link_libraries(brakmoor-sfx PRIVATE brakmoor_sfx_synth)

file(GLOB BRAKMOOR_SOUND_RECIPES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/assets/sounds/*.json ${PROJECT_SOURCE_DIR}/assets/music/*.json)
set(BRAKMOOR_SOUND_DIR ${CMAKE_BINARY_DIR}/assets/sounds)
set(BRAKMOOR_SOUND_FILES)
foreach(recipe ${BRAKMOOR_SOUND_RECIPES})
  get_filename_component(clip ${recipe} NAME_WLE)
  set(wav ${BRAKMOOR_SOUND_DIR}/${clip}.wav)
  add_custom_command(OUTPUT ${wav}
    COMMAND brakmoor-sfx --out ${BRAKMOOR_SOUND_DIR} ${recipe}
    DEPENDS ${recipe} brakmoor-sfx
    COMMENT "Synthesising sound ${clip}"
    VERBATIM)
  list(APPEND BRAKMOOR_SOUND_FILES ${wav})
endforeach()
add_custom_target(brakmoor_sounds DEPENDS ${BRAKMOOR_SOUND_FILES})
add_dependencies(brakmoor_assets brakmoor_sounds)
