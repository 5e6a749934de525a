# The overflow sweeps call every pair of 8-bit operands, a few hundred
# thousand calls per test: that file is optimised even in the debug build
# (the sanitizers stay on), so it runs in well under a second.
set_source_files_properties("${CMAKE_CURRENT_LIST_DIR}/bytes/OverflowTest.cpp" PROPERTIES COMPILE_OPTIONS "-O2")
