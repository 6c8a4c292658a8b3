# Configures one clang build of the tree with the fuzz targets in BINARY_DIR, builds every target
# that fuzz/ declares (BINARY_DIR/fuzz/targets.txt) and runs each for SECONDS on a scratch corpus
# seeded from fuzz/corpus/<target>/ (an empty start where a target has no seeds yet). Fails when a
# target does not build or a run finds a crash, a leak or a sanitizer report; the input that did it
# is left in BINARY_DIR/findings/.
include(${CMAKE_CURRENT_LIST_DIR}/../SubBuild.cmake)
if(NOT DEFINED CXX OR CXX MATCHES "NOTFOUND$")
  message(FATAL_ERROR "RunFuzz.cmake needs clang: scripts/setup-deps installs it")
endif()
sub_build_needs(RunFuzz.cmake SOURCE_DIR BINARY_DIR CXX C SECONDS)

# -O1 with line tables: the usual fuzzing build, readable stacks, and a quick compile on two cores.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
    -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS=-O1 -gline-tables-only"
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
    -DTAVIMOOR_FUZZ=ON -DTAVIMOOR_TESTS=OFF -DTAVIMOOR_BENCH=OFF -DTAVIMOOR_FUZZ_INNER=ON)

file(READ ${BINARY_DIR}/fuzz/targets.txt targets)
if(targets STREQUAL "")
  message(FATAL_ERROR "no fuzz targets declared in ${SOURCE_DIR}/fuzz")
endif()

sub_build_jobs(jobs)
run(${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${targets} -j ${jobs})

set(findings ${BINARY_DIR}/findings)
file(MAKE_DIRECTORY ${findings})
foreach(target IN LISTS targets)
  # A new scratch corpus each time: libFuzzer writes what it finds into the first folder, and the
  # seeds in the source tree stay as checked in.
  set(work ${BINARY_DIR}/corpus/${target})
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  set(seeds ${SOURCE_DIR}/fuzz/corpus/${target})
  set(dirs ${work})
  if(IS_DIRECTORY ${seeds})
    list(APPEND dirs ${seeds})
  endif()
  file(GLOB_RECURSE exe LIST_DIRECTORIES false ${BINARY_DIR}/fuzz/${target} ${BINARY_DIR}/fuzz/*/${target})
  if(NOT exe)
    message(FATAL_ERROR "${target} not found below ${BINARY_DIR}/fuzz")
  endif()
  list(GET exe 0 exe)
  message(STATUS "fuzz: ${target} for ${SECONDS} s")
  run(${exe} -max_total_time=${SECONDS} -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
      -artifact_prefix=${findings}/${target}- ${dirs})
endforeach()
