// What either program does with a failure that nothing else has caught: one line, no temporary file, status 1.
#pragma once

#include <functional>
#include <string_view>

/// Runs a program's whole body and returns its exit status. An exception that leaves it, or one that ends the
/// program from where no catch can reach it (another thread, a function that may not throw), removes the watched
/// temporary files and ends with status 1 and one line on standard error: "PROGRAM: MESSAGE", the message of a
/// TError, "Out of memory" for a failed allocation, "Unexpected failure: WHAT" for any other exception and
/// "Unexpected failure" for one that is no std::exception. Control bytes in the message are shown as "?".
int RunCatchingAll(std::string_view program, const std::function<int()>& body);
