# Bundles a TypeScript application with scripts/bundle and runs it as an end-to-end scenario
# (kavri-app on the simulated engine, the log compared with the folder's expected.log), or,
# with REFUSED set, checks that the bundle is refused with the compiler's message naming
# REFUSED and that nothing is written.
#
#   cmake -DAPP=kavri-app -DROOT=<source folder> -DSCENARIO=tests/bundle/NAME -DWORK=DIR
#         [-DREFUSED=name] -P RunBundle.cmake
foreach(variable APP ROOT SCENARIO WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "RunBundle.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND bash "${ROOT}/scripts/bundle" "${SCENARIO}/main.ts" "${WORK}/main.js"
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output
  RESULT_VARIABLE status)

if(DEFINED REFUSED)
  if(status EQUAL 0 OR EXISTS "${WORK}/main.js")
    message(FATAL_ERROR "scripts/bundle accepted ${SCENARIO}/main.ts:\n${output}")
  endif()
  string(FIND "${output}" "Cannot find name '${REFUSED}'" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the refusal does not name ${REFUSED}:\n${output}")
  endif()
  return()
endif()

if(NOT status EQUAL 0)
  message(FATAL_ERROR "scripts/bundle failed (${status}):\n${output}")
endif()
file(READ "${WORK}/main.js" bundle)
if(bundle MATCHES "(^|\n) *(import|export) ")
  message(FATAL_ERROR "the bundle still has modules:\n${bundle}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -DAPP=${APP} -DSCENARIO=${SCENARIO} -DBUNDLE=${WORK}/main.js
          -DWORK=${WORK}/run -DUPDATE=${UPDATE} -P ${CMAKE_CURRENT_LIST_DIR}/../e2e/RunScenario.cmake
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${output}")
endif()
