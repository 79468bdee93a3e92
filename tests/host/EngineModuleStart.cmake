# kavri-app on the simulated engine starts without the real engine's libraries, loads them
# with --engine real from the module beside it, and names the module when it is missing.
#
#   cmake -DAPP=kavri-app -DWORK=DIR -P EngineModuleStart.cmake
foreach(variable APP WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "EngineModuleStart.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
file(WRITE "${WORK}/first.js" "console.log('first statement');\nKavri.exit(0);\n")
file(WRITE "${WORK}/catalog.json" "{}\n")
# Libraries that only the real engine needs.
set(heavy "libmpv|libavcodec|libavformat|libavfilter|libswscale|libcurl")

# Runs kavri-app with the dynamic loader reporting every file it opens.
function(run_app out_status out_output out_opened)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files LD_DEBUG_OUTPUT=${WORK}/loader
            ${ARGN} --bundle "${WORK}/first.js" --home "${WORK}/home"
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  file(GLOB logs "${WORK}/loader.*")
  set(opened "")
  foreach(log IN LISTS logs)
    file(STRINGS "${log}" lines REGEX "file=.*\\[0\\];  needed by|file=.*\\[0\\];  dynamically loaded by")
    list(APPEND opened ${lines})
    file(REMOVE "${log}")
  endforeach()
  set(${out_status} "${status}" PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
  set(${out_opened} "${opened}" PARENT_SCOPE)
endfunction()

run_app(status output opened "${APP}" --engine sim --catalog "${WORK}/catalog.json")
if(NOT status EQUAL 0 OR NOT output MATCHES "first statement")
  message(FATAL_ERROR "kavri-app --engine sim failed (${status}):\n${output}")
endif()
string(REGEX MATCHALL "file=(${heavy})[^ ]*" loaded "${opened}")
if(loaded)
  message(FATAL_ERROR "kavri-app --engine sim loaded the real engine's libraries: ${loaded}")
endif()

run_app(status output opened "${APP}" --engine real)
if(NOT status EQUAL 0 OR NOT output MATCHES "first statement")
  message(FATAL_ERROR "kavri-app --engine real failed (${status}):\n${output}")
endif()
foreach(library libkavri-engine-real libmpv libavformat libcurl)
  if(NOT opened MATCHES "file=[^ ]*${library}")
    message(FATAL_ERROR "kavri-app --engine real did not load ${library}")
  endif()
endforeach()

# A copy of the application in a folder without the module.
get_filename_component(name "${APP}" NAME)
file(MAKE_DIRECTORY "${WORK}/alone")
file(COPY "${APP}" DESTINATION "${WORK}/alone")
run_app(status output opened "${WORK}/alone/${name}" --engine real)
if(NOT status EQUAL 1 OR NOT output MATCHES "module ${WORK}/alone/libkavri-engine-real.so is missing")
  message(FATAL_ERROR "kavri-app without its module answered ${status}:\n${output}")
endif()
