# The window's Load and Convert measured headless against a bare QPlainTextEdit; built, never run as a test.
#   kalvero-load-convert-bench     (build Release; it sets QT_QPA_PLATFORM=offscreen when none is set)
add_executable(kalvero-load-convert-bench ${CMAKE_CURRENT_LIST_DIR}/LoadConvertBench.cpp)
target_link_libraries(kalvero-load-convert-bench PRIVATE kalvero_ui kalvero_bench_files)
