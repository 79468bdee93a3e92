# kavri-app on the simulated engine starts without the real engine's libraries. On the real
# engine it opens the module beside it only once the script plays something: a bundle that
# plays nothing never loads the libraries, one that sets a source at once still plays it. A
# missing module is named at start.
#
#   cmake -DAPP=kavri-app -DSAMPLE=<resources/sample.mp4> -DWORK=DIR -P EngineModuleStart.cmake
foreach(variable APP SAMPLE WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "EngineModuleStart.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
file(WRITE "${WORK}/first.js" "console.log('first statement');\nKavri.exit(0);\n")
# An element that is never given a source, kept on screen for a moment.
file(WRITE "${WORK}/idle.js" "
Kavri.registerApp('KavriApp', function (initialProps, rootViewTag) {
  var video = Kavri.createElement('RCTVideo', rootViewTag);
  Kavri.setProperties(video, { volume: 0.5, paused: true });
  setTimeout(function () { console.log('never played'); Kavri.exit(0); }, 100);
});
")
# A source set in the bundle's first moment.
file(WRITE "${WORK}/plays.js" "
Kavri.registerApp('KavriApp', function (initialProps, rootViewTag) {
  var video = Kavri.createElement('RCTVideo', rootViewTag);
  Kavri.addListener(video, 'onVideoLoad', function (e) {
    console.log('loaded ' + Math.round(e.duration) + ' s');
    Kavri.exit(0);
  });
  Kavri.addListener(video, 'onVideoError', function (e) {
    console.log('error ' + JSON.stringify(e.error));
    Kavri.exit(3);
  });
  Kavri.setProperty(video, 'src', { uri: 'file://${SAMPLE}' });
});
")
file(WRITE "${WORK}/catalog.json" "{}\n")
# Libraries that only the real engine needs.
set(heavy "libmpv|libavcodec|libavformat|libavfilter|libswscale|libcurl")

# Runs kavri-app with the dynamic loader reporting every file it opens.
function(run_app out_status out_output out_opened)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files LD_DEBUG_OUTPUT=${WORK}/loader
            ${ARGN} --home "${WORK}/home"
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

run_app(status output opened "${APP}" --engine sim --catalog "${WORK}/catalog.json"
        --bundle "${WORK}/first.js")
if(NOT status EQUAL 0 OR NOT output MATCHES "first statement")
  message(FATAL_ERROR "kavri-app --engine sim failed (${status}):\n${output}")
endif()
string(REGEX MATCHALL "file=(${heavy})[^ ]*" loaded "${opened}")
if(loaded)
  message(FATAL_ERROR "kavri-app --engine sim loaded the real engine's libraries: ${loaded}")
endif()

foreach(bundle first idle)
  run_app(status output opened "${APP}" --engine real --bundle "${WORK}/${bundle}.js")
  if(NOT status EQUAL 0 OR NOT output MATCHES "first statement|never played")
    message(FATAL_ERROR "kavri-app --engine real with ${bundle}.js failed (${status}):\n${output}")
  endif()
  string(REGEX MATCHALL "file=(libkavri-engine-real|${heavy})[^ ]*" loaded "${opened}")
  if(loaded)
    message(FATAL_ERROR "kavri-app --engine real loaded ${loaded} for ${bundle}.js, which plays nothing")
  endif()
endforeach()

run_app(status output opened "${APP}" --engine real --bundle "${WORK}/plays.js")
if(NOT status EQUAL 0 OR NOT output MATCHES "loaded 12 s")
  message(FATAL_ERROR "kavri-app --engine real did not play a source set at once (${status}):\n${output}")
endif()
foreach(library libkavri-engine-real libmpv libavformat libcurl)
  if(NOT opened MATCHES "file=[^ ]*${library}")
    message(FATAL_ERROR "kavri-app --engine real did not load ${library} to play")
  endif()
endforeach()

# A copy of the application in a folder without the module.
get_filename_component(name "${APP}" NAME)
file(MAKE_DIRECTORY "${WORK}/alone")
file(COPY "${APP}" DESTINATION "${WORK}/alone")
run_app(status output opened "${WORK}/alone/${name}" --engine real --bundle "${WORK}/first.js")
if(NOT status EQUAL 1 OR NOT output MATCHES "module ${WORK}/alone/libkavri-engine-real.so is missing")
  message(FATAL_ERROR "kavri-app without its module answered ${status}:\n${output}")
endif()
