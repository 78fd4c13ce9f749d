# Lists the test functions of a Qt test program, one a line, into OUTPUT, and their data rows
# as "function:row" lines into OUTPUT.rows: run after each build of a program that
# pallarix_add_qtest splits into parts.
# -D PROGRAM=<file> -D OUTPUT=<file> -D HOME_DIR=<the test's folder under build/test-home>
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_DATA_HOME} ${HOME_DIR}/data)
set(ENV{XDG_CONFIG_HOME} ${HOME_DIR}/config)
set(ENV{XDG_CACHE_HOME} ${HOME_DIR}/cache)
set(ENV{XDG_RUNTIME_DIR} ${HOME_DIR}/runtime)
execute_process(COMMAND ${PROGRAM} -functions
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
# One "name()" a line; anything else on the output is not a function.
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]*\\(\\)" found "${listing}")
set(functions "")
foreach(f IN LISTS found)
    string(REGEX REPLACE "[\n()]" "" f "${f}")
    list(APPEND functions ${f})
endforeach()
if(NOT result EQUAL 0 OR NOT functions)
    # A part without names would run every function: no list at all is the safe failure.
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} -functions gave no functions (exit ${result}):\n${listing}${errors}")
endif()
# "<class> <function> <row>" a line; a function without rows gives no line here.
execute_process(COMMAND ${PROGRAM} -datatags
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} -datatags failed (exit ${result}):\n${listing}${errors}")
endif()
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]* [A-Za-z_][A-Za-z0-9_]* [^\n;]+" found "${listing}")
set(rows "")
foreach(line IN LISTS found)
    string(REGEX REPLACE "^\n?[A-Za-z0-9_]+ ([A-Za-z0-9_]+) (.+)$" "\\1:\\2" row "${line}")
    string(APPEND rows "${row}\n")
endforeach()
file(WRITE ${OUTPUT}.rows "${rows}")
list(JOIN functions "\n" text)
file(WRITE ${OUTPUT}.new "${text}\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
