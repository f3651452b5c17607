# Checks that a program carries no engine code: no symbol it defines lies in the engine's
# namespace, except the bundle format, the zip checks and the hexadecimal digit they read,
# which the shop packs its demo bundles with.
#   cmake -DNM=<nm> -DBINARY=<program> -P check_no_engine.cmake
if(NOT NM OR NOT BINARY)
  message(FATAL_ERROR "pass -DNM=<nm> -DBINARY=<program>")
endif()
execute_process(COMMAND ${NM} --defined-only --demangle ${BINARY}
  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${BINARY}: ${err}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(found "")
foreach(line ${lines})
  if(line MATCHES " platform::" AND NOT line MATCHES " platform::((bundles|archive)::|hexValue\\()")
    list(APPEND found "${line}")
  endif()
endforeach()
list(LENGTH found count)
if(count GREATER 0)
  list(SUBLIST found 0 20 shown)
  list(JOIN shown "\n  " text)
  message(FATAL_ERROR "${BINARY} defines ${count} engine symbols, among them:\n  ${text}")
endif()
message(STATUS "${BINARY} carries no engine code")
