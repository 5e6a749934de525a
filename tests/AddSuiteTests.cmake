# Run by CTest (a TEST_INCLUDE_FILES script): lists the suites of one
# GoogleTest program and adds one test per suite, "<program>.<Suite>", that
# runs the program with --gtest_filter=<Suite>.*. Set by the caller:
# ZIV_PROGRAM (path), ZIV_PROGRAM_NAME, ZIV_LABEL, ZIV_WORKING_DIRECTORY,
# ZIV_TIMEOUT. A program that is not built, or that cannot list its tests,
# becomes one failing test, so nothing is skipped unnoticed.
if(NOT EXISTS "${ZIV_PROGRAM}")
  add_test("${ZIV_PROGRAM_NAME}.NOT_BUILT" "${ZIV_PROGRAM}")
  return()
endif()
execute_process(
  COMMAND "${ZIV_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${ZIV_WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  add_test("${ZIV_PROGRAM_NAME}.LIST_FAILED" "${ZIV_PROGRAM}" --gtest_list_tests)
  set_tests_properties("${ZIV_PROGRAM_NAME}.LIST_FAILED" PROPERTIES
    WORKING_DIRECTORY "${ZIV_WORKING_DIRECTORY}" LABELS "${ZIV_LABEL}")
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end with "." (a typed or
  # parameterised suite may add "  # TypeParam = ..." after it); test lines
  # are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      continue()
    endif()
    set(name "${ZIV_PROGRAM_NAME}.${suite}")
    add_test("${name}" "${ZIV_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES
      WORKING_DIRECTORY "${ZIV_WORKING_DIRECTORY}"
      LABELS "${ZIV_LABEL}"
      TIMEOUT "${ZIV_TIMEOUT}")
  endif()
endforeach()
