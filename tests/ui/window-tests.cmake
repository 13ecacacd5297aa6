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
kalvero_add_window_test(kalvero_load_command_test ${CMAKE_CURRENT_LIST_DIR}/LoadCommandTest.cpp)
kalvero_add_window_test(kalvero_convert_command_test ${CMAKE_CURRENT_LIST_DIR}/ConvertCommandTest.cpp)
kalvero_add_window_test(kalvero_save_command_test ${CMAKE_CURRENT_LIST_DIR}/SaveCommandTest.cpp)
kalvero_add_window_test(kalvero_app_icon_test ${CMAKE_CURRENT_LIST_DIR}/AppIconTest.cpp)
kalvero_add_window_test(kalvero_text_encoding_test ${CMAKE_CURRENT_LIST_DIR}/TextEncodingTest.cpp)
kalvero_add_window_test(kalvero_typed_work_test ${CMAKE_CURRENT_LIST_DIR}/TypedWorkTest.cpp)
kalvero_add_window_test(kalvero_busy_test ${CMAKE_CURRENT_LIST_DIR}/BusyTest.cpp)
kalvero_add_window_test(kalvero_anchor_test ${CMAKE_CURRENT_LIST_DIR}/AnchorTest.cpp)
