// The floor of the benchmark: the least that a re-timer of a mapped file can do, which is to start, map the file as
// the tool maps it and write its bytes to standard output, a megabyte a write as the tool writes its pieces. (One
// write of hundreds of megabytes is no faster, and now and then takes three times as long.)
//   kalvero-bench-floor FILE
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalvero-bench-floor FILE\n");
        return 2;
    }
    const int file = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (file < 0 || ::fstat(file, &status) != 0) {
        std::fprintf(stderr, "kalvero-bench-floor: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0)
        return 0;
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "kalvero-bench-floor: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    const char* bytes = static_cast<const char*>(mapped);
    constexpr std::size_t Chunk = std::size_t(1) << 20;
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes + done, std::min(Chunk, size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            std::fprintf(stderr, "kalvero-bench-floor: write: %s\n", std::strerror(errno));
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}
