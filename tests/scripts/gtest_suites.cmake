# Lists the test suites of a GoogleTest program, one a line, into OUTPUT: run after each build
# of a program that ortelio_add_gtest registers.
# -D PROGRAM=<file> -D OUTPUT=<file>
execute_process(COMMAND ${PROGRAM} --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
# Suites are the lines that start in the first column and end with '.' (a typed suite's
# "  # TypeParam = ..." after it); their cases are indented.
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_/]*\\." found "${listing}")
set(suites "")
foreach(line IN LISTS found)
    string(REGEX REPLACE "^\n?(.*)\\.$" "\\1" suite "${line}")
    list(APPEND suites ${suite})
endforeach()
list(REMOVE_DUPLICATES suites)
if(NOT result EQUAL 0 OR NOT suites)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests gave no suites (exit ${result}):\n${listing}${errors}")
endif()
list(JOIN suites "\n" text)
file(WRITE ${OUTPUT}.new "${text}\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
