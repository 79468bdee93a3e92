# Fails when the committed declaration file is not what the generator prints now.
#   cmake -DGENERATOR=<kavri-types> -DCOMMITTED=<types/kavri.d.ts> -DWORK=<dir> -P CheckDeclarations.cmake
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${GENERATOR} OUTPUT_FILE ${WORK}/kavri.d.ts RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kavri-types failed with status ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/kavri.d.ts ${COMMITTED}
                RESULT_VARIABLE different)
if(different)
  execute_process(COMMAND diff -u ${COMMITTED} ${WORK}/kavri.d.ts)
  message(FATAL_ERROR "${COMMITTED} is not what the declarations say now; regenerate it with\n"
                      "  ${GENERATOR} > ${COMMITTED}")
endif()
