// Writing a file without ever losing the old one.
#pragma once

#include <string>
#include <string_view>

/// Writes bytes to a temporary file beside fileName, flushes it and renames it over fileName, keeping the old permission bits.
/// Fails with "Cannot create file %s" or "Stream write error"; on failure fileName keeps its old content and no temporary file stays.
void SaveFileAtomically(const std::string& fileName, std::string_view bytes);
