# The console question tool, run by its tests as a child process.
add_executable(ziv_quz "${CMAKE_SOURCE_DIR}/questiontools/QuzMain.cpp")
set_target_properties(ziv_quz PROPERTIES OUTPUT_NAME "Quz" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
target_link_libraries(ziv_quz PRIVATE ziv_questiontools)
add_dependencies(ziv_testsupport ziv_quz)

# The X front end, run by its tests as a child process on a virtual X
# server; its window is also built inside the test program. The window's
# code needs the X toolkit, the Athena widgets and their helpers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZIV_ATHENA REQUIRED IMPORTED_TARGET xaw7 xmu xt x11)
target_link_libraries(ziv_questiontools PUBLIC PkgConfig::ZIV_ATHENA)
add_executable(ziv_xquz "${CMAKE_SOURCE_DIR}/questiontools/XQuzMain.cpp")
set_target_properties(ziv_xquz PROPERTIES OUTPUT_NAME "xQuz" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
target_link_libraries(ziv_xquz PRIVATE ziv_questiontools)
add_dependencies(ziv_testsupport ziv_xquz)
