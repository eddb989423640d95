# Fuzz build (clang + libFuzzer): one target per loader, the preference store, the game-services
# profile, the wave generator's map reading, the simulator's scripts, the sound decoders and the replay reader.
# Each is also a CTest test that fuzzes for BRAKMOOR_FUZZ_SECONDS from the seed corpus in
# fuzz/corpus/<target> plus the crash regressions in fuzz/regressions/<target>.
set(BRAKMOOR_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs as a test")
set(FUZZ_TARGETS enemies map towers items layout config prefs script profile wavegen sound replay)
foreach(name ${FUZZ_TARGETS})
  add_executable(fuzz_${name} ${PROJECT_SOURCE_DIR}/fuzz/${name}_fuzz.cpp)
  target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${name} PRIVATE brakmoor_game)
  set(work ${CMAKE_BINARY_DIR}/fuzz_corpus/${name})
  file(MAKE_DIRECTORY ${work} ${CMAKE_BINARY_DIR}/fuzz_crashes)
  set(dirs ${work} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
  if(EXISTS ${PROJECT_SOURCE_DIR}/fuzz/regressions/${name})
    list(APPEND dirs ${PROJECT_SOURCE_DIR}/fuzz/regressions/${name})
  endif()
  add_test(NAME fuzz_${name}
           COMMAND fuzz_${name} -max_total_time=${BRAKMOOR_FUZZ_SECONDS} -timeout=20 -rss_limit_mb=2048
                   -print_final_stats=1 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz_crashes/${name}- ${dirs})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 600)
endforeach()
target_link_libraries(fuzz_script PRIVATE brakmoor_tools)
# The decoder's own source, instrumented, in place of Debian's prebuilt library (its definitions win at link time).
# Two of its habits on a damaged setup header are left unchecked, both defined on the machines it runs on: it
# shifts a negative byte (the end-of-packet mark, -1) left, which GCC (the desktop library's compiler)
# defines; and it casts an overlarge float to int while sizing a codebook, which x86 and WebAssembly turn
# into INT_MIN and which the decoder then refuses. Memory errors stay checked.
target_sources(fuzz_sound PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/stb_vorbis_impl.c)
set_source_files_properties(${PROJECT_SOURCE_DIR}/fuzz/stb_vorbis_impl.c PROPERTIES COMPILE_OPTIONS
  "-w;-fno-sanitize=shift-base,float-cast-overflow")
target_link_libraries(fuzz_wavegen PRIVATE brakmoor_tools)
