# The console question tool, run by its tests as a child process.
add_executable(ziv_quz "${CMAKE_SOURCE_DIR}/questiontools/QuzMain.cpp")
set_target_properties(ziv_quz PROPERTIES OUTPUT_NAME "Quz" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
target_link_libraries(ziv_quz PRIVATE ziv_questiontools)
add_dependencies(ziv_testsupport ziv_quz)
