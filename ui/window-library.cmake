# The main window on Qt 6 Widgets: TfrmMain and the thin layer of panes, dialogs and boxes beneath it.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

add_library(kalvero_ui STATIC
  ErrorText.h ErrorText.cpp
  DisplayText.h DisplayText.cpp
  Pane.h Pane.cpp
  Button.h Button.cpp
  FileDialog.h FileDialog.cpp
  UserDialogs.h
  Busy.h Busy.cpp
  PointTable.h PointTable.cpp
  ModeDialogs.h ModeDialogs.cpp
  SyncStripView.h SyncStripView.cpp
  QtUserDialogs.h QtUserDialogs.cpp
  UMain.h UMain.cpp
)
set_target_properties(kalvero_ui PROPERTIES AUTOMOC ON)
target_link_libraries(kalvero_ui PUBLIC kalvero_textmodel Qt6::Widgets)
kalvero_include_folder(kalvero_ui ui)
include(${CMAKE_CURRENT_SOURCE_DIR}/icon.cmake)
