# Synthesised sounds: the brakmoor-sfx tool and one Ogg Vorbis clip per recipe in assets/sounds and assets/music.

# The synthesiser as a library: linked by the tool and, through brakmoor_tools, by the tests.
brakmoor_sources(SFX_SOURCES tools sfx_synth sfx_recipe sfx_voice sfx_music)
add_library(brakmoor_sfx_synth STATIC ${SFX_SOURCES})
target_link_libraries(brakmoor_sfx_synth PUBLIC brakmoor_engine)  # reads its recipes with the data-reading kit
brakmoor_layer(brakmoor_sfx_synth tools tools)
# Rendering a minute of music in an unoptimised build is slow; the clips are the same either way.
target_compile_options(brakmoor_sfx_synth PRIVATE $<$<CONFIG:Debug>:-O2>)
target_link_libraries(brakmoor_tools PUBLIC brakmoor_sfx_synth)

add_executable(brakmoor-sfx ${PROJECT_SOURCE_DIR}/src/tools/brakmoor_sfx_main.cpp)
target_link_libraries(brakmoor-sfx PRIVATE brakmoor_sfx_synth)

find_program(OGGENC oggenc REQUIRED)  # Debian's vorbis-tools
# Vorbis quality (-1..10) per kind, at the transparent end for each: music is most of the bytes and sits at
# 5 (about 90 kbit/s mono); effects are short and percussive, where 6 keeps attacks free of pre-echo.
set(BRAKMOOR_MUSIC_QUALITY 5 CACHE STRING "oggenc quality of the music tracks")
set(BRAKMOOR_EFFECT_QUALITY 6 CACHE STRING "oggenc quality of the sound effects")

file(GLOB BRAKMOOR_SOUND_RECIPES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/assets/sounds/*.json ${PROJECT_SOURCE_DIR}/assets/music/*.json)
# The synthesised WAVs stay beside the assets folder as intermediates: neither installed nor packed in the page.
set(BRAKMOOR_SOUND_WAV_DIR ${CMAKE_BINARY_DIR}/sound_wav)
set(BRAKMOOR_SOUND_DIR ${CMAKE_BINARY_DIR}/assets/sounds)
file(MAKE_DIRECTORY ${BRAKMOOR_SOUND_DIR} ${BRAKMOOR_SOUND_WAV_DIR})
file(GLOB stale_wavs ${BRAKMOOR_SOUND_DIR}/*.wav)  # left by older builds where the game reads
if(stale_wavs)
  file(REMOVE ${stale_wavs})
endif()
set(BRAKMOOR_SOUND_FILES)
foreach(recipe ${BRAKMOOR_SOUND_RECIPES})
  get_filename_component(clip ${recipe} NAME_WLE)
  get_filename_component(kind_dir ${recipe} DIRECTORY)
  get_filename_component(kind ${kind_dir} NAME)
  set(quality ${BRAKMOOR_EFFECT_QUALITY})
  if(kind STREQUAL "music")
    set(quality ${BRAKMOOR_MUSIC_QUALITY})
  endif()
  set(wav ${BRAKMOOR_SOUND_WAV_DIR}/${clip}.wav)
  set(ogg ${BRAKMOOR_SOUND_DIR}/${clip}.ogg)
  add_custom_command(OUTPUT ${wav}
    COMMAND brakmoor-sfx --out ${BRAKMOOR_SOUND_WAV_DIR} ${recipe}
    DEPENDS ${recipe} brakmoor-sfx
    COMMENT "Synthesising sound ${clip}"
    VERBATIM)
  # A fixed stream serial number keeps the files the same from build to build.
  add_custom_command(OUTPUT ${ogg}
    COMMAND ${OGGENC} --quiet --quality ${quality} --serial 1 --output ${ogg} ${wav}
    DEPENDS ${wav}
    COMMENT "Encoding sound ${clip} (quality ${quality})"
    VERBATIM)
  list(APPEND BRAKMOOR_SOUND_FILES ${ogg})
endforeach()
add_custom_target(brakmoor_sounds DEPENDS ${BRAKMOOR_SOUND_FILES})
add_dependencies(brakmoor_assets brakmoor_sounds)
