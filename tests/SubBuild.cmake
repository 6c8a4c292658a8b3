# What the scripts that configure, build and run a second build of the tree in a ctest have in
# common (tsan/RunTsan.cmake, plain/RunPlain.cmake, fuzz/RunFuzz.cmake; each runs with cmake -P).

# Stops with a message naming the first of the -D variables the script needs that is missing.
function(sub_build_needs script)
  foreach(var IN LISTS ARGN)
    if(NOT DEFINED ${var} OR "${${var}}" MATCHES "NOTFOUND$")
      message(FATAL_ERROR "${script} needs -D${var}=...")
    endif()
  endforeach()
endfunction()

# Runs a command; stops the script when it fails.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

# Build jobs for the second build: the processors this process may use (nproc honours a CI
# runner's pinning), at least 2, at most MAX when given.
function(sub_build_jobs out)
  execute_process(COMMAND nproc OUTPUT_VARIABLE jobs OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT jobs MATCHES "^[0-9]+$" OR jobs LESS 2)
    set(jobs 2)
  endif()
  if(ARGC GREATER 1)
    if(jobs GREATER ARGV1)
      set(jobs ${ARGV1})
    endif()
  endif()
  set(${out} ${jobs} PARENT_SCOPE)
endfunction()
