// Permission checks run as an ordinary user, also when the tests run as root.
#pragma once

#include <cerrno>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

/// Makes this process, when it is root, the user and the group id alone, with no other groups; no entry in the
/// user database is needed. False when it cannot.
inline bool BecomeUser(uid_t id)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(id, id, id) == 0 && ::setresuid(id, id, id) == 0 &&
           ::geteuid() == id;
}

/// How a check given to RunUnprivileged came out.
enum class TUnprivileged { Passed, Failed, NoSuchUser };

/// Root passes every permission check, so as root the check runs in a child that has become the unprivileged user
/// and group 65534 (nobody), and everything it makes, its temporary folder too, belongs to that user. Otherwise it
/// runs here. The check returns whether it passed; NoSuchUser when root cannot become that user.
inline TUnprivileged RunUnprivileged(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check() ? TUnprivileged::Passed : TUnprivileged::Failed;
    constexpr int NoUserStatus = 77;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return TUnprivileged::Failed;
    if (child == 0) {
        if (!BecomeUser(65534))
            ::_exit(NoUserStatus);
        const bool passed = check();
        std::fflush(nullptr);
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return TUnprivileged::Failed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == NoUserStatus)
        return TUnprivileged::NoSuchUser;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TUnprivileged::Passed : TUnprivileged::Failed;
}

/// For test messages: the outcome by name.
inline void PrintTo(TUnprivileged outcome, std::ostream* os)
{
    *os << (outcome == TUnprivileged::Passed ? "Passed" : outcome == TUnprivileged::Failed ? "Failed" : "NoSuchUser");
}
