// The program's icon, shown with its entry in the taskbar.
#pragma once

/// Gives the running QApplication its icon (32, 48, 64 and 128 pixels) and ties its windows to the program's
/// desktop entry, so that a taskbar finds the icon on X11 and on Wayland alike.
void SetApplicationIcon();
