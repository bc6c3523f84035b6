# Run after a Qt Test program is built (cmake -P): asks the program for its
# test functions (-functions) and its class (the first word of each line of
# -datatags), and writes to OUTPUT one CTest entry PREFIX.CLASS.FUNCTION for
# each, which runs `PROGRAM FUNCTION` with the ENVIRONMENT given (a list)
# and the properties TIMEOUT and LABELS, as gtest_discover_tests does for
# GoogleTest. The program is run under that same environment, so a program
# that cannot start fails the build.
#
#   cmake -D PROGRAM=... -D OUTPUT=... -D PREFIX=ui -D TIMEOUT=300
#         -D LABELS=unit -D ENVIRONMENT="A=1;B=2" -P qt_test_list.cmake
foreach(variable PROGRAM OUTPUT PREFIX TIMEOUT LABELS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "qt_test_list.cmake: ${variable} is not set")
  endif()
endforeach()
foreach(assignment IN LISTS ENVIRONMENT)
  string(REGEX MATCH "^([^=]+)=(.*)$" _ "${assignment}")
  set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
endforeach()

function(ask option result)
  execute_process(COMMAND "${PROGRAM}" ${option}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
    TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR
      "${PROGRAM} ${option} failed (${status}):\n${output}${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${output}")
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

ask(-datatags tag_lines)
set(test_class)
foreach(line IN LISTS tag_lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*) ")
    set(test_class ${CMAKE_MATCH_1})
    break()
  endif()
endforeach()
if(NOT test_class)
  message(FATAL_ERROR "${PROGRAM} -datatags named no test class")
endif()

ask(-functions function_lines)
set(text "")
foreach(line IN LISTS function_lines)
  if(NOT line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
    continue()
  endif()
  set(name ${PREFIX}.${test_class}.${CMAKE_MATCH_1})
  string(APPEND text
    "add_test([==[${name}]==] [==[${PROGRAM}]==] ${CMAKE_MATCH_1})\n"
    "set_tests_properties([==[${name}]==] PROPERTIES"
    " ENVIRONMENT [==[${ENVIRONMENT}]==] TIMEOUT ${TIMEOUT}"
    " LABELS [==[${LABELS}]==])\n")
endforeach()
if(text STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} -functions listed no test function")
endif()
file(WRITE "${OUTPUT}" "${text}")
