# The demonstration (scripts/demo) run against this build's ZIVClient and
# engine: the test relay, a configuration file, the agent's first minute
# and its shutdown, checked from the account it prints.
if(NOT ZIV_SANITIZE STREQUAL "thread")
  add_test(NAME demo_EndToEnd
    COMMAND ${Python3_EXECUTABLE} "${CMAKE_CURRENT_SOURCE_DIR}/demo/demo_test.py"
            "${CMAKE_SOURCE_DIR}/scripts/demo" "${CMAKE_BINARY_DIR}")
  set_tests_properties(demo_EndToEnd PROPERTIES LABELS demo TIMEOUT 600)
endif()
