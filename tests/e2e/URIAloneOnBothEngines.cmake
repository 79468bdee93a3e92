# A source given by its file URI alone (no isAsset) plays on the real engine as on the
# simulated one: kavri-app plays the sample media, headless, once on each engine (the
# simulated engine's catalog describes the same file), and both runs must print the same.
#
#   cmake -DAPP=kavri-app -DSAMPLE=<resources/sample.mp4> -DWORK=DIR -P URIAloneOnBothEngines.cmake
foreach(variable APP SAMPLE WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "URIAloneOnBothEngines.cmake needs -D${variable}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home")
file(WRITE "${WORK}/main.js" "
Kavri.registerApp('KavriApp', function (initialProps, rootViewTag) {
  var video = Kavri.createElement('RCTVideo', rootViewTag);
  function done(line) {
    console.log(line);
    Kavri.removeElement(video);
  }
  Kavri.addListener(video, 'onVideoLoad', function (e) {
    done('loaded ' + Math.round(e.duration) + ' s ' + e.naturalSize.width + 'x' +
         e.naturalSize.height + ', ' + e.audioTracks.length + ' audio tracks');
  });
  Kavri.addListener(video, 'onVideoError', function (e) {
    done('error ' + JSON.stringify(e.error));
  });
  Kavri.setProperty(video, 'src', { uri: 'file://${SAMPLE}' });
});
")
file(WRITE "${WORK}/catalog.json" "{ \"file://${SAMPLE}\": { \"duration\": 12, \"video\": [640, 360],
  \"audio\": [{\"language\": \"en\", \"name\": \"English\"}, {\"language\": \"fr\", \"name\": \"French\"}] } }\n")

set(lines)
foreach(engine sim real)
  set(arguments --engine ${engine})
  if(engine STREQUAL "sim")
    list(APPEND arguments --catalog "${WORK}/catalog.json")
  endif()
  execute_process(
    COMMAND "${APP}" ${arguments} --bundle "${WORK}/main.js" --home "${WORK}/home"
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE status
    TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${engine} engine: exit status ${status}\n${output}${errors}")
  endif()
  string(REGEX MATCH "(loaded|error) [^\n]*" line "${output}")
  message(STATUS "${engine} engine: ${line}")
  list(APPEND lines "${line}")
endforeach()
list(GET lines 0 simulated)
list(GET lines 1 real)
if(NOT simulated STREQUAL "loaded 12 s 640x360, 2 audio tracks" OR NOT real STREQUAL simulated)
  message(FATAL_ERROR "the engines differ: simulated \"${simulated}\", real \"${real}\"")
endif()
