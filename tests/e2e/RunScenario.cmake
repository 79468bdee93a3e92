# Runs one end-to-end scenario: kavri-app on the simulated engine with the scenario's
# main.js and catalog.json, then compares everything it printed (standard output and
# standard error, in the order written) with expected.log, and its exit status with
# expected.status (0 when the file is absent). A file "arguments" in the scenario's folder
# gives more arguments of kavri-app, one a line (for example --props and its JSON map).
#
#   cmake -DAPP=kavri-app -DSCENARIO=tests/e2e/NAME -DWORK=DIR [-DUPDATE=1]
#         [-DBUNDLE=FILE -DCATALOG=FILE] -P RunScenario.cmake
#
# BUNDLE and CATALOG run another script and catalog than the scenario's own (the
# application's default bundle, for one). Saved copies are named with a fresh UUID each
# run; the log shows each as "<uuid>".
#
# With UPDATE=1 the output becomes the new expected.log (and a status that is not 0 the new
# expected.status) instead (read it before you commit it). Paths that differ from machine to machine are written as placeholders: the
# scenario's folder as "<scenario>" and the application home as "<home>".
foreach(variable APP SCENARIO WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "RunScenario.cmake needs -D${variable}=...")
  endif()
endforeach()

if(NOT DEFINED BUNDLE)
  set(BUNDLE "${SCENARIO}/main.js")
endif()
if(NOT DEFINED CATALOG)
  set(CATALOG "${SCENARIO}/catalog.json")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")

set(expected_status 0)
if(EXISTS "${SCENARIO}/expected.status")
  file(READ "${SCENARIO}/expected.status" expected_status)
  string(STRIP "${expected_status}" expected_status)
endif()

set(arguments "")
if(EXISTS "${SCENARIO}/arguments")
  file(STRINGS "${SCENARIO}/arguments" arguments)
endif()

execute_process(
  COMMAND "${APP}" --engine sim --catalog "${CATALOG}" --bundle "${BUNDLE}"
          --home "${WORK}/home" ${arguments}
  WORKING_DIRECTORY "${WORK}"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  RESULT_VARIABLE status)

string(REPLACE "file://${SCENARIO}/" "<scenario>/" output "${output}")
string(REPLACE "${SCENARIO}/" "<scenario>/" output "${output}")
string(REPLACE "file://${WORK}/home/" "<home>/" output "${output}")
string(REPLACE "${WORK}/home/" "<home>/" output "${output}")
# (CMake's regular expressions have no repetition counts.)
set(h4 "[0-9A-F][0-9A-F][0-9A-F][0-9A-F]")
string(REGEX REPLACE "${h4}${h4}-${h4}-${h4}-${h4}-${h4}${h4}${h4}" "<uuid>" output "${output}")
file(WRITE "${WORK}/actual.log" "${output}")

if(UPDATE)
  file(WRITE "${SCENARIO}/expected.log" "${output}")
  # The status too: expected.status holds one that is not 0.
  if(status EQUAL 0)
    file(REMOVE "${SCENARIO}/expected.status")
  else()
    file(WRITE "${SCENARIO}/expected.status" "${status}\n")
  endif()
  message(STATUS "wrote ${SCENARIO}/expected.log (exit status ${status})")
  return()
endif()

file(READ "${SCENARIO}/expected.log" expected)
if(NOT output STREQUAL expected)
  # What differs, as a unified diff of the two logs (the whole run is in actual.log).
  execute_process(
    COMMAND diff -u --label expected.log --label actual.log "${SCENARIO}/expected.log"
            "${WORK}/actual.log"
    OUTPUT_VARIABLE difference)
  message(NOTICE "${difference}")
  message(FATAL_ERROR "the log differs from expected.log (the diff above; the whole run: "
                      "${WORK}/actual.log)")
endif()
if(NOT status STREQUAL expected_status)
  message(FATAL_ERROR "exit status ${status}, expected ${expected_status}\n${output}")
endif()
