// Running a step while the process has no file descriptor left to open.
#pragma once

#include <exception>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

/// Runs step with every descriptor taken below a small soft limit, then gives them and the limit back, and only then
/// gives what step threw, if anything: the sanitizers may need a descriptor to look at a failure.
inline std::exception_ptr WithNoDescriptorLeft(const std::function<void()>& step)
{
    rlimit old{};
    const int probe = ::open("/dev/null", O_RDONLY);
    if (::getrlimit(RLIMIT_NOFILE, &old) != 0 || probe < 0)
        return std::make_exception_ptr(std::runtime_error("no descriptor to begin with"));
    ::close(probe);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(probe) + 8;
    if (::setrlimit(RLIMIT_NOFILE, &tight) != 0)
        return std::make_exception_ptr(std::runtime_error("no tighter limit"));
    std::vector<int> held;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
        held.push_back(fd);
    std::exception_ptr failure;
    try {
        step();
    } catch (...) {
        failure = std::current_exception();
    }
    for (const int fd : held)
        ::close(fd);
    if (::setrlimit(RLIMIT_NOFILE, &old) != 0 && !failure)
        failure = std::make_exception_ptr(std::runtime_error("the limit could not be given back"));
    return failure;
}
