# Lists the test functions of a Qt test program, one a line, into OUTPUT, and their data rows
# as "function:row" lines into OUTPUT.rows: run after each build of a program that
# pallarix_add_qtest splits into parts.
# -D PROGRAM=<file> -D OUTPUT=<file> -D HOME_DIR=<the test's folder under build/test-home>
# -D FOLDERS=<the tests' folder variables, VAR=value;...>
foreach(folder IN LISTS FOLDERS)
    string(REGEX REPLACE "=.*" "" variable "${folder}")
    string(REGEX REPLACE "^[^=]*=" "" value "${folder}")
    set(ENV{${variable}} "${value}")
endforeach()
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{XDG_DATA_HOME} ${HOME_DIR}/data)
set(ENV{XDG_CONFIG_HOME} ${HOME_DIR}/config)
set(ENV{XDG_CACHE_HOME} ${HOME_DIR}/cache)
set(ENV{XDG_RUNTIME_DIR} ${HOME_DIR}/runtime)
# "<class> <function>" a line, or "<class> <function> <row>" for each row of a data function.
execute_process(COMMAND ${PROGRAM} -datatags
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]* [A-Za-z_][A-Za-z0-9_]*( [^\n;]+)?" found "${listing}")
set(functions "")
set(rows "")
foreach(line IN LISTS found)
    string(REGEX REPLACE "^\n?[A-Za-z0-9_]+ ([A-Za-z0-9_]+).*$" "\\1" f "${line}")
    list(APPEND functions ${f})
    if(line MATCHES "^\n?[A-Za-z0-9_]+ [A-Za-z0-9_]+ (.+)$")
        string(APPEND rows "${f}:${CMAKE_MATCH_1}\n")
    endif()
endforeach()
list(REMOVE_DUPLICATES functions)
if(NOT result EQUAL 0 OR NOT functions)
    # A part without names would run every function: no list at all is the safe failure.
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} -datatags gave no functions (exit ${result}):\n${listing}${errors}")
endif()
file(WRITE ${OUTPUT}.rows "${rows}")
list(JOIN functions "\n" text)
file(WRITE ${OUTPUT}.new "${text}\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
