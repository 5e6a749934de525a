# The layer check of scripts/check-build, tested on trees made at test time.
add_test(NAME scripts_CheckBuildLayers COMMAND ${Python3_EXECUTABLE} "${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_build_test.py")
set_tests_properties(scripts_CheckBuildLayers PROPERTIES LABELS scripts TIMEOUT 120)
# The lifetime check of process-wide objects (scripts/process-wide), also run
# by scripts/check-build's layer check, tested on trees made at test time.
add_test(NAME scripts_ProcessWide COMMAND ${Python3_EXECUTABLE} "${CMAKE_CURRENT_SOURCE_DIR}/scripts/process_wide_test.py")
set_tests_properties(scripts_ProcessWide PROPERTIES LABELS scripts TIMEOUT 120)
