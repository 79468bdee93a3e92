# The fuzz targets are built with clang (scripts/fuzz), the rest of the project with GCC, and
# the two do not accept the same C++ (clang 14 refuses a lambda that captures a structured
# binding, which GCC takes). This check has clang parse and check every source the fuzz
# build compiles (the project's sources, the test support and the fuzz targets), with the
# flags of the build's compile database, without generating code, so a source clang refuses
# fails the test command instead of only scripts/fuzz.
#
#   cmake -DCLANG=clang++-14 -DDATABASE=build/test/compile_commands.json -DROOT=<source folder>
#         -P CheckClangBuilds.cmake
foreach(variable CLANG DATABASE ROOT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CheckClangBuilds.cmake needs -D${variable}=...")
  endif()
endforeach()

file(READ "${DATABASE}" database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
set(checked 0)
set(failures "")
set(support_arguments "")

# Checks one source with the arguments of its compile command.
function(check_source source arguments)
  execute_process(
    COMMAND "${CLANG}" ${arguments} -fsyntax-only -Wno-unknown-warning-option "${source}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    set(failures "${failures}\n${source}:\n${output}" PARENT_SCOPE)
  endif()
endfunction()

foreach(index RANGE ${last})
  string(JSON source GET "${database}" ${index} file)
  string(JSON command GET "${database}" ${index} command)
  file(RELATIVE_PATH relative "${ROOT}" "${source}")
  # Test executables are not part of the fuzz build; their support is.
  if(relative MATCHES "^(tests/|bench/|\\.\\./)" AND NOT relative MATCHES "^tests/support/")
    continue()
  endif()
  separate_arguments(words UNIX_COMMAND "${command}")
  list(POP_FRONT words)  # the compiler (or its launcher)
  set(arguments "")
  set(skip_next FALSE)
  foreach(word IN LISTS words)
    if(skip_next)
      set(skip_next FALSE)
    elseif(word STREQUAL "-o")
      set(skip_next TRUE)
    elseif(NOT word STREQUAL "-c" AND NOT word STREQUAL source AND NOT word MATCHES "^/usr/bin/")
      list(APPEND arguments "${word}")
    endif()
  endforeach()
  if(relative MATCHES "^tests/support/")
    set(support_arguments "${arguments}")
  endif()
  check_source("${source}" "${arguments}")
  math(EXPR checked "${checked} + 1")
endforeach()

# The fuzz targets themselves, with the flags of the test support.
file(GLOB fuzz_sources "${ROOT}/tests/fuzz/*/*.cpp")
foreach(source IN LISTS fuzz_sources)
  check_source("${source}" "${support_arguments}")
  math(EXPR checked "${checked} + 1")
endforeach()

if(failures)
  message(FATAL_ERROR "clang refuses sources of the fuzz build:${failures}")
endif()
message(STATUS "clang accepts the ${checked} sources of the fuzz build")
