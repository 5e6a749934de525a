# The stand-in notification program the channel tests start: XZIVClientUI
# beside the test programs, a small launcher that hands its real argument
# zero, its arguments and its unchanged environment and ids to the Python
# fake UI (fake_ui.py), which speaks the pipe frames. A script could not be
# the program itself: the kernel drops argument zero of a "#!" script.
# The program also runs as an unprivileged user with nothing but the locale,
# display and authority variables: it needs an interpreter outside any
# user's home and that no PATH or shim set-up.
find_program(ZIV_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin /bin /usr/local/bin NO_DEFAULT_PATH)
if(NOT ZIV_SYSTEM_PYTHON)
  set(ZIV_SYSTEM_PYTHON "${Python3_EXECUTABLE}")
endif()
add_executable(ziv_fake_ui "${CMAKE_CURRENT_LIST_DIR}/FakeUILauncher.c")
set_target_properties(ziv_fake_ui PROPERTIES
  OUTPUT_NAME "XZIVClientUI"
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
target_compile_definitions(ziv_fake_ui PRIVATE
  ZIV_PYTHON="${ZIV_SYSTEM_PYTHON}"
  ZIV_FAKE_UI_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/fake_ui.py")
add_dependencies(ziv_testsupport ziv_fake_ui)
