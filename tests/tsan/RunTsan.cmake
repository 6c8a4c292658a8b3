# Configures one ThreadSanitizer build of the tree in BINARY_DIR, builds the test programs named in
# TARGETS (a ;-list of target:test-dir[:gtest-filter]) and runs each; fails on any report.
# One tree for all of them, so the libraries they share are built once.
include(${CMAKE_CURRENT_LIST_DIR}/../SubBuild.cmake)
sub_build_needs(RunTsan.cmake SOURCE_DIR BINARY_DIR CXX C TARGETS)

set(flags "-fsanitize=thread -fno-omit-frame-pointer -g -Wno-tsan")
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${C}
    "-DCMAKE_CXX_FLAGS=${flags}" "-DCMAKE_C_FLAGS=${flags}"
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread"
    -DTAVIMOOR_BENCH=OFF -DTAVIMOOR_FUZZ=OFF -DTAVIMOOR_TSAN_INNER=ON)

sub_build_jobs(jobs)
set(targets "")
foreach(entry IN LISTS TARGETS)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 target)
  list(APPEND targets ${target})
endforeach()
run(${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${targets} -j ${jobs})

set(ENV{TSAN_OPTIONS} "halt_on_error=1 exitcode=66 second_deadlock_stack=1")
foreach(entry IN LISTS TARGETS)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 target)
  list(GET parts 1 dir)
  set(exe ${BINARY_DIR}/tests/${dir}/${target})
  if(NOT EXISTS ${exe})
    message(FATAL_ERROR "${target} not found at ${exe}")
  endif()
  list(LENGTH parts n)
  if(n GREATER 2)
    list(GET parts 2 filter)
    run(${exe} --gtest_filter=${filter})
  else()
    run(${exe})
  endif()
endforeach()
