# The test relay's own self-test (Python's unittest against a running relay,
# signatures checked with the openssl command).
add_test(NAME relay_SelfTest COMMAND ${Python3_EXECUTABLE} "${CMAKE_CURRENT_SOURCE_DIR}/relay/selftest.py")
set_tests_properties(relay_SelfTest PROPERTIES LABELS relay TIMEOUT 120)
