# Runs PROGRAM with DVPACK_DISPLAY=${DISPLAY_KIND} on the virtual clock and
# compares what it writes on standard output with the file EXPECTED.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DVPACK_DISPLAY=${DISPLAY_KIND} DVPACK_CLOCK=virtual ${PROGRAM}
  OUTPUT_VARIABLE actual
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}")
endif()
file(READ ${EXPECTED} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "standard output differs from ${EXPECTED}:\n${actual}")
endif()
