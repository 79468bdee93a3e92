# Fails when a committed generated file is not what the generator prints now: the
# declarations (types/kavri.d.ts), or with -DARGUMENT=--reference the reference page.
#   cmake -DGENERATOR=<kavri-types> [-DARGUMENT=--reference] -DCOMMITTED=<file> -DWORK=<dir>
#         -P CheckDeclarations.cmake
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${COMMITTED} NAME)
execute_process(COMMAND ${GENERATOR} ${ARGUMENT} OUTPUT_FILE ${WORK}/${name}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "kavri-types failed with status ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${COMMITTED}
                RESULT_VARIABLE different)
if(different)
  execute_process(COMMAND diff -u ${COMMITTED} ${WORK}/${name})
  message(FATAL_ERROR "${COMMITTED} is not what the declarations say now; regenerate it with\n"
                      "  ${GENERATOR} ${ARGUMENT} > ${COMMITTED}")
endif()
