# Fails when docs/reference.md is not what `tavimoor surface` prints: the reference is generated
# from the binding's own registrations, so the documentation cannot drift from the code.
execute_process(COMMAND ${EXE} surface OUTPUT_VARIABLE printed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tavimoor surface failed with status ${status}")
endif()
file(READ ${REFERENCE} committed)
if(NOT printed STREQUAL committed)
  file(WRITE ${OUT} "${printed}")
  message(FATAL_ERROR "docs/reference.md differs from what the executable registers; run `make surface-doc` "
                      "(the printed surface is in ${OUT})")
endif()
