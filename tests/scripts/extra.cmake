# The layer check of scripts/check-build, tested on trees made at test time.
add_test(NAME scripts_CheckBuildLayers COMMAND ${Python3_EXECUTABLE} "${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_build_test.py")
set_tests_properties(scripts_CheckBuildLayers PROPERTIES LABELS scripts TIMEOUT 120)
