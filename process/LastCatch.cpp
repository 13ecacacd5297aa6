#include "process/LastCatch.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <unistd.h>

#include "core/Error.h"
#include "process/FileDescriptor.h"
#include "process/SignalPolicy.h"

namespace {

// The program's name for the line that a terminate handler writes; set once, before the body runs.
std::string ProgramName;

/// The one line for the exception being handled now.
std::string FailureLine(std::exception_ptr failure)
{
    std::string message;
    try {
        std::rethrow_exception(failure);
    } catch (const TError& e) {
        message = e.what();
    } catch (const std::bad_alloc&) {
        message = "Out of memory";
    } catch (const std::exception& e) {
        message = std::string("Unexpected failure: ") + e.what();
    } catch (...) {
        message = "Unexpected failure";
    }
    for (char& c : message) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return ProgramName + ": " + message + "\n";
}

/// Ends the program as RunCatchingAll does; the temporary files go first, since making the line may fail too.
int End(std::exception_ptr failure) noexcept
{
    RemoveWatchedFiles();
    try {
        const std::string line = FailureLine(failure);
        std::fflush(stdout);
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    } catch (...) {
        WriteAll(STDERR_FILENO, "Unexpected failure\n");
    }
    return 1;
}

[[noreturn]] void EndOnTerminate() noexcept
{
    const std::exception_ptr failure = std::current_exception();
    ::_exit(End(failure ? failure : std::make_exception_ptr(std::runtime_error("terminate called"))));
}

} // namespace

int RunCatchingAll(std::string_view program, const std::function<int()>& body)
{
    ProgramName = program;
    std::set_terminate(EndOnTerminate);
    try {
        return body();
    } catch (...) {
        return End(std::current_exception());
    }
}
