# The program the process-command tests start in a child: it records its
# arguments, environment, descriptors and signal state
# (<tests binary dir>/children/ChildRecorder).
add_executable(ziv_child_recorder "${CMAKE_CURRENT_LIST_DIR}/script/ChildRecorder.cpp")
set_target_properties(ziv_child_recorder PROPERTIES
  OUTPUT_NAME "ChildRecorder"
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/children")
add_dependencies(ziv_testsupport ziv_child_recorder)
