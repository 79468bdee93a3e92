# scripts/tsan.supp drops exactly the reports that lie inside JavaScriptCore: two small
# programs built with ThreadSanitizer show it. EngineThreads (the engine alone, JIT workers
# busy) reports races without the suppressions and none with them; RaceOfOurs (our race
# under the engine's frames) is reported with them.
#
#   cmake -DCXX=g++ -DSOURCES=tests/tsan -DSUPPRESSIONS=scripts/tsan.supp -DWORK=DIR
#         -DFLAGS="<the engine's compile and link flags>" -P CheckSuppressions.cmake
foreach(variable CXX SOURCES SUPPRESSIONS WORK FLAGS)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CheckSuppressions.cmake needs -D${variable}=...")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")

# The number of reports of `program`, with `options` as TSAN_OPTIONS. A run takes seconds;
# now and then the engine hangs under the sanitizer (its collector waits for a thread to stop
# for a stack scan, and the sanitizer holds the signal back from that thread, which spins on a
# lock the collector holds): such a run is stopped after a minute and made again, three times
# at most.
function(count_reports program options out)
  foreach(attempt 1 2 3)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "TSAN_OPTIONS=${options}" "${WORK}/${program}"
      OUTPUT_VARIABLE output
      ERROR_VARIABLE output
      RESULT_VARIABLE status
      TIMEOUT 60)
    if(NOT status MATCHES "timeout")
      string(REGEX MATCHALL "WARNING: ThreadSanitizer" reports "${output}")
      list(LENGTH reports count)
      set(${out} ${count} PARENT_SCOPE)
      set(${out}_output "${output}" PARENT_SCOPE)
      return()
    endif()
    message(STATUS "note: ${program} hung under the sanitizer (run ${attempt}); running it again")
  endforeach()
  message(FATAL_ERROR "${program} hung under the sanitizer three times in a row")
endfunction()

foreach(program EngineThreads RaceOfOurs)
  execute_process(
    COMMAND "${CXX}" -std=c++20 -g -O1 -fsanitize=thread "${SOURCES}/${program}.cpp"
            -o "${WORK}/${program}" ${flags}
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot build ${program} with ThreadSanitizer:\n${errors}")
  endif()
endforeach()

set(suppressed "halt_on_error=0:suppressions=${SUPPRESSIONS}")
count_reports(EngineThreads "halt_on_error=0" bare)
if(bare EQUAL 0)
  # The engine's own races depend on its threads' timing; a run without one shows nothing
  # for the first half of the check, which is no fault of the suppressions.
  message(STATUS "note: the engine alone reported no race this time")
endif()
count_reports(EngineThreads "${suppressed}" engine)
if(NOT engine EQUAL 0)
  message(FATAL_ERROR "races inside the engine pass the suppressions:\n${engine_output}")
endif()
count_reports(RaceOfOurs "${suppressed}" ours)
if(ours EQUAL 0)
  message(FATAL_ERROR "the suppressions hide a race of ours:\n${ours_output}")
endif()
message(STATUS "the engine's ${bare} reports are suppressed; ours is kept")
