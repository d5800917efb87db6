# Run after the executable is linked (cmake -P): the program's throw helpers
# (src/base/LibraryThrows.cpp) must be exactly the ones the C++ library's
# functexcept.o defines, in every library given. A library that adds,
# drops or renames one fails the build here, before anything runs with it.
#   -DNM=... -DAR=... -DOBJECT=<LibraryThrows object> -DLIBRARIES=<libstdc++.a;...> -DWORK=<scratch folder>
foreach(variable NM AR OBJECT LIBRARIES WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "CheckLibraryThrows: ${variable} not given")
  endif()
endforeach()

# The external symbols an object defines in its code, one per line, sorted.
function(defined_code_symbols object result)
  execute_process(COMMAND "${NM}" --defined-only --extern-only "${object}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "CheckLibraryThrows: cannot list ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(symbols)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ T (.+)$")
      list(APPEND symbols "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  list(SORT symbols)
  set(${result} "${symbols}" PARENT_SCOPE)
endfunction()

defined_code_symbols("${OBJECT}" ours_all)
set(ours)
foreach(symbol IN LISTS ours_all)
  if(symbol MATCHES "^__ZSt[0-9]+__throw_")
    list(APPEND ours "${symbol}")
  endif()
endforeach()

file(MAKE_DIRECTORY "${WORK}")
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND "${AR}" x "${library}" functexcept.o WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE failed)
  if(failed OR NOT EXISTS "${WORK}/functexcept.o")
    message(FATAL_ERROR "CheckLibraryThrows: ${library} has no functexcept.o; "
                        "the throw helpers of src/base/LibraryThrows.cpp no longer fit this library")
  endif()
  defined_code_symbols("${WORK}/functexcept.o" theirs)
  file(REMOVE "${WORK}/functexcept.o")
  if(NOT ours STREQUAL theirs)
    string(REPLACE ";" "\n  " ours_text "${ours}")
    string(REPLACE ";" "\n  " theirs_text "${theirs}")
    message(FATAL_ERROR "CheckLibraryThrows: the throw helpers of src/base/LibraryThrows.cpp differ from "
                        "functexcept.o of ${library}.\nOurs:\n  ${ours_text}\nThe library's:\n  ${theirs_text}")
  endif()
endforeach()
list(LENGTH ours count)
message(STATUS "The program's ${count} throw helpers match the C++ library's")
