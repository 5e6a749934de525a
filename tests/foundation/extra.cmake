# The overflow sweeps make 2^32 calls per test: that file is optimised even in
# the debug build (the sanitizers stay on), so it runs in seconds.
set_source_files_properties("${CMAKE_CURRENT_LIST_DIR}/OverflowTest.cpp" PROPERTIES COMPILE_OPTIONS "-O2")
