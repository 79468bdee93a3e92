# Runs every JavaScript example of one page (the README or a page of docs/: each ```js block,
# in order) as a bundle of kavri-app on the simulated engine with the catalog (by default
# EXAMPLES/catalog.json), for one minute of virtual time, and compares what it prints with
# EXAMPLES/example-N/expected.log (N from 1), as an end-to-end scenario does. An example
# without its folder, or a folder without its example, fails the test.
#
#   cmake -DAPP=kavri-app -DREADME=README.md -DEXAMPLES=tests/readme [-DCATALOG=FILE]
#         -DWORK=DIR [-DUPDATE=1] -P RunExamples.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable APP README EXAMPLES WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "RunExamples.cmake needs -D${variable}=...")
  endif()
endforeach()

if(NOT DEFINED CATALOG)
  set(CATALOG "${EXAMPLES}/catalog.json")
endif()
file(READ "${README}" text)
# The examples never end by themselves: a minute of virtual time after the bundle has been
# evaluated, the application exits.
set(epilogue "\nsetTimeout(function () { Kavri.exit(0); }, 60000);\n")
set(count 0)
set(failures "")
while(TRUE)
  string(FIND "${text}" "```js\n" start)
  if(start EQUAL -1)
    break()
  endif()
  math(EXPR start "${start} + 6")
  string(SUBSTRING "${text}" ${start} -1 text)
  string(FIND "${text}" "\n```" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "a ```js block of ${README} is not closed")
  endif()
  string(SUBSTRING "${text}" 0 ${end} example)
  string(SUBSTRING "${text}" ${end} -1 text)
  math(EXPR count "${count} + 1")

  set(folder "${EXAMPLES}/example-${count}")
  set(work "${WORK}/example-${count}")
  file(MAKE_DIRECTORY "${work}")
  file(WRITE "${work}/main.js" "${example}\n${epilogue}")
  if(NOT EXISTS "${folder}/expected.log" AND NOT UPDATE)
    list(APPEND failures "example ${count} of ${README} has no ${folder}/expected.log")
    continue()
  endif()
  file(MAKE_DIRECTORY "${folder}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DAPP=${APP} -DSCENARIO=${folder} -DBUNDLE=${work}/main.js
            -DCATALOG=${CATALOG} -DWORK=${work}/run -DUPDATE=${UPDATE}
            -P ${CMAKE_CURRENT_LIST_DIR}/../e2e/RunScenario.cmake
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    list(APPEND failures "example ${count} of ${README} (${work}/main.js):\n${output}")
  endif()
endwhile()

if(count EQUAL 0)
  message(FATAL_ERROR "${README} has no JavaScript example")
endif()
math(EXPR next "${count} + 1")
if(EXISTS "${EXAMPLES}/example-${next}")
  list(APPEND failures "${EXAMPLES}/example-${next} has no example in ${README} any more")
endif()
if(failures)
  string(REPLACE ";" "\n" failures "${failures}")
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${count} examples of ${README} ran as written")
