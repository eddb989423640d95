# Fuzz build (clang + libFuzzer): one target per loader, the preference store, the game-services
# profile, the wave generator's map reading and the simulator's scripts. Each is also a CTest test that fuzzes for BRAKMOOR_FUZZ_SECONDS from the seed corpus in
# fuzz/corpus/<target> plus the crash regressions in fuzz/regressions/<target>.
set(BRAKMOOR_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzz target runs as a test")
set(FUZZ_TARGETS enemies map towers items layout config prefs script profile wavegen)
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
target_link_libraries(fuzz_wavegen PRIVATE brakmoor_tools)
