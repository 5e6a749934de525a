# The question tools (Quz, and its X front end xQuz on a virtual X server)
# run by these tests as child processes; their window is also built inside
# the test program. Both programs are built by the top CMakeLists.txt.
add_dependencies(ziv_testsupport Quz xQuz)
target_compile_definitions(ziv_testsupport PUBLIC
  ZIV_QUZ_PROGRAM="$<TARGET_FILE:Quz>"
  ZIV_XQUZ_PROGRAM="$<TARGET_FILE:xQuz>")
