# Tests of the window: its own text rules with GoogleTest, the window and its commands with Qt Test.
find_package(Qt6 REQUIRED COMPONENTS Test)

kalvero_add_test(kalvero_window_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowTextTest.cpp
  LIBS kalvero_ui)

# kalvero_add_window_test(NAME source...)
# One Qt Test executable on the offscreen platform; leaks inside Qt's own libraries are suppressed, ours are not.
function(kalvero_add_window_test name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_link_libraries(${name} PRIVATE kalvero_ui kalvero_test_support Qt6::Test)
  target_compile_definitions(${name} PRIVATE KALVERO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/lsan.supp")
endfunction()

kalvero_add_window_test(kalvero_window_test ${CMAKE_CURRENT_LIST_DIR}/WindowTest.cpp)
# The window's layout again on the screens where a fixed window was cut off: 1366 x 768 at 150 % and 1600 x 1000 at
# 200 %, both smaller than the design in the window's own pixels.
foreach(screen IN ITEMS "1366x768;1.5" "1600x1000;2")
  list(GET screen 0 size)
  list(GET screen 1 scale)
  add_test(NAME kalvero_window_layout_${size}_test
    COMMAND kalvero_window_test opensAtDesignSizeWithinTheScreen panesTakeTheExtraRoom nothingIsCutOff)
  set_tests_properties(kalvero_window_layout_${size}_test PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_LIST_DIR}/screen-${size}.json;QT_SCALE_FACTOR=${scale};LC_ALL=C.UTF-8;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
endforeach()
kalvero_add_window_test(kalvero_load_command_test ${CMAKE_CURRENT_LIST_DIR}/LoadCommandTest.cpp)
kalvero_add_window_test(kalvero_convert_command_test ${CMAKE_CURRENT_LIST_DIR}/ConvertCommandTest.cpp)
kalvero_add_window_test(kalvero_save_command_test ${CMAKE_CURRENT_LIST_DIR}/SaveCommandTest.cpp)
kalvero_add_window_test(kalvero_app_icon_test ${CMAKE_CURRENT_LIST_DIR}/AppIconTest.cpp)
kalvero_add_window_test(kalvero_text_encoding_test ${CMAKE_CURRENT_LIST_DIR}/TextEncodingTest.cpp)
kalvero_add_window_test(kalvero_typed_work_test ${CMAKE_CURRENT_LIST_DIR}/TypedWorkTest.cpp)
kalvero_add_window_test(kalvero_busy_test ${CMAKE_CURRENT_LIST_DIR}/BusyTest.cpp)
kalvero_add_window_test(kalvero_anchor_test ${CMAKE_CURRENT_LIST_DIR}/AnchorTest.cpp)
kalvero_add_window_test(kalvero_sync_points_test ${CMAKE_CURRENT_LIST_DIR}/SyncPointsTest.cpp)
# Its modes give the bytes of the batch tool, run as the real executable.
target_compile_definitions(kalvero_sync_points_test PRIVATE KALVERO_RETIME="$<TARGET_FILE:kalvero-retime>")
add_dependencies(kalvero_sync_points_test kalvero-retime)
# The automatic sync through the window, on a film made once for the test program: the points and bytes of the batch
# tool's --sync-to, run as the real executable.
kalvero_add_window_test(kalvero_sync_to_test ${CMAKE_CURRENT_LIST_DIR}/SyncToTest.cpp)
target_compile_definitions(kalvero_sync_to_test PRIVATE KALVERO_RETIME="$<TARGET_FILE:kalvero-retime>")
add_dependencies(kalvero_sync_to_test kalvero-retime)
kalvero_add_window_test(kalvero_mode_dialogs_test ${CMAKE_CURRENT_LIST_DIR}/ModeDialogsTest.cpp)
