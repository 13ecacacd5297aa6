# Tests of the Qt-free reading rules, pane text model and saving.
kalvero_add_test(kalvero_rules_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FileExtTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaneTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SubReaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SrtReaderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AtomicSaveTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadingTest.cpp
  LIBS kalvero_rules)
