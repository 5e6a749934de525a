# The install test runs `cmake --install` of this build tree, so everything
# the install rules name must be built first.
add_dependencies(ziv_testsupport ZIVClient ZIVClientUI Quz xQuz ziv_engine)
target_compile_definitions(ziv_testsupport PUBLIC
  ZIV_CMAKE_COMMAND="${CMAKE_COMMAND}"
  ZIV_BUILD_DIR="${CMAKE_BINARY_DIR}")
