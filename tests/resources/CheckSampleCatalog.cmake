# The shipped catalog of the sample, resources/sample.catalog.json, is what kavri-describe
# writes for the sample the build makes, under the name the bundle plays it by
# ("sample.mp4", a resource of the application's bundle): both engines tell the sample's
# story alike. With UPDATE=1 the catalog is written again instead.
#
#   cmake -DDESCRIBE=kavri-describe -DSAMPLE=.../resources/sample.mp4
#         -DCATALOG=resources/sample.catalog.json [-DUPDATE=1] -P CheckSampleCatalog.cmake
foreach(variable DESCRIBE SAMPLE CATALOG)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CheckSampleCatalog.cmake needs -D${variable}=...")
  endif()
endforeach()

execute_process(
  COMMAND "${DESCRIBE}" "${SAMPLE}"
  OUTPUT_VARIABLE described
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kavri-describe ${SAMPLE} failed (${status}):\n${errors}")
endif()
string(REPLACE "\"file://${SAMPLE}\"" "\"sample.mp4\"" described "${described}")

if(UPDATE)
  file(WRITE "${CATALOG}" "${described}")
  message(STATUS "wrote ${CATALOG}")
  return()
endif()

file(READ "${CATALOG}" shipped)
string(JSON same EQUAL "${shipped}" "${described}")
if(NOT same)
  message(FATAL_ERROR "${CATALOG} is not what kavri-describe writes for the sample; write it "
                      "again with -DUPDATE=1. kavri-describe writes:\n${described}")
endif()
