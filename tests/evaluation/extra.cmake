# Shared libraries with version blocks, for the version-block reader and the
# inspector loader: each modules/<Name>.c becomes lib<Name>.so in
# <tests binary dir>/modules. Their undefined symbols are left for the
# dynamic loader (one module needs a symbol nobody defines).
file(GLOB ziv_test_modules CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/modules/*.c")
foreach(source IN LISTS ziv_test_modules)
  get_filename_component(module "${source}" NAME_WE)
  add_library(ziv_module_${module} SHARED "${source}")
  set_target_properties(ziv_module_${module} PROPERTIES
    OUTPUT_NAME "${module}"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/modules")
endforeach()

# The engine library and its test variants (engine/CMakeLists.txt), which the
# engine and loader tests open from the build tree.
add_dependencies(ziv_testsupport ziv_engine_all)
foreach(source IN LISTS ziv_test_modules)
  get_filename_component(module "${source}" NAME_WE)
  add_dependencies(ziv_testsupport ziv_module_${module})
endforeach()
