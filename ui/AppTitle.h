// The application title, derived from the executable's path.
#pragma once

#include <string>
#include <string_view>

/// The name after the last "\" or "/", cut before its first ".", every character after the first in lower case:
/// "C:\tools\SUBTOOL.EXE" -> "Subtool", "/opt/subtool.beta.exe" -> "subtool".
std::string ApplicationTitle(std::string_view exePath);
