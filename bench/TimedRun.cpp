// One timed run of a benchmark's command: its standard output goes to a fresh file, made before the clock starts and
// removed after it stops, and its peak memory comes from the system's account of the child, so that nothing but the
// command itself is timed.
//   kalvero-bench-run OUTPUT COMMAND [ARGUMENT...]
//   kalvero-bench-run --named OUTPUT COMMAND [ARGUMENT...]
// OUTPUT must not exist. With --named, the command is to make OUTPUT itself (kalvero-retime --output OUTPUT), its
// standard output goes to /dev/null, and OUTPUT is removed after the clock stops; a run that did not make it fails.
// Prints "WALL_MICROSECONDS PEAK_RESIDENT_KILOBYTES"; fails (exit 1) when the command does.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

long long Microseconds(const timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

} // namespace

int main(int argc, char** argv)
{
    const bool named = argc > 1 && std::strcmp(argv[1], "--named") == 0;
    if (named) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: kalvero-bench-run [--named] OUTPUT COMMAND [ARGUMENT...]\n");
        return 2;
    }
    const char* output = argv[1];
    struct stat before {};
    if (named && ::lstat(output, &before) == 0) {
        std::fprintf(stderr, "kalvero-bench-run: %s exists already\n", output);
        return 1;
    }
    const int file = named ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                           : ::open(output, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) {
        std::fprintf(stderr, "kalvero-bench-run: cannot create %s: %s\n", output, std::strerror(errno));
        return 1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, file, STDOUT_FILENO);

    timespec started{}, ended{};
    ::clock_gettime(CLOCK_MONOTONIC, &started);
    pid_t child = 0;
    const int refused = ::posix_spawnp(&child, argv[2], &actions, nullptr, argv + 2, environ);
    int status = 0;
    rusage usage{};
    if (refused == 0) {
        while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
        }
    }
    ::clock_gettime(CLOCK_MONOTONIC, &ended);
    posix_spawn_file_actions_destroy(&actions);
    ::close(file);
    const bool made = ::unlink(output) == 0;

    if (refused != 0) {
        std::fprintf(stderr, "kalvero-bench-run: cannot start %s: %s\n", argv[2], std::strerror(refused));
        return 1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "kalvero-bench-run: %s %s %d\n", argv[2],
                     WIFEXITED(status) ? "exited with" : "ended by signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return 1;
    }
    if (!made) {
        std::fprintf(stderr, "kalvero-bench-run: %s did not make %s\n", argv[2], output);
        return 1;
    }
    std::printf("%lld %ld\n", Microseconds(ended) - Microseconds(started), usage.ru_maxrss);
    return 0;
}
