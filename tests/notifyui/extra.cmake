# The notifyui tests drive the real dialogs in process (the dialog driver on
# an Xvfb server of its own), run the program ZIVClientUI under Xvfb, and
# need a Python with the X library (the system one, where python3-xlib is
# installed).
find_program(ZIV_NOTIFYUI_PYTHON NAMES python3 PATHS /usr/bin /bin NO_DEFAULT_PATH)
if(NOT ZIV_NOTIFYUI_PYTHON)
  set(ZIV_NOTIFYUI_PYTHON "${Python3_EXECUTABLE}")
endif()
function(ziv_notifyui_test_extras)
  foreach(program notifyui_tests notifyui_thread_tests)
    if(NOT TARGET ${program})
      continue()
    endif()
    # The dialog driver and its server serve the X tests, none of them a
    # thread test.
    if(program STREQUAL "notifyui_tests")
      target_sources(${program} PRIVATE "${CMAKE_SOURCE_DIR}/tests/notifyui/XvfbServer.cpp"
        "${CMAKE_SOURCE_DIR}/tests/notifyui/DialogDriver.cpp")
    endif()
    target_compile_definitions(${program} PRIVATE
      ZIV_NOTIFYUI_PYTHON="${ZIV_NOTIFYUI_PYTHON}"
      ZIV_CLIENT_UI="$<TARGET_FILE:ZIVClientUI>")
    add_dependencies(${program} ZIVClientUI)
  endforeach()
endfunction()
cmake_language(DEFER CALL ziv_notifyui_test_extras)
