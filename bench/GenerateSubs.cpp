// Writes a large, realistic subtitle file for the benchmarks: the same bytes for the same arguments on every machine.
//   kalvero-gen-subs sub|srt COUNT FILE
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/SubGenerator.h"

int main(int argc, char** argv)
{
    const std::string_view format = argc == 4 ? argv[1] : "";
    const int count = argc == 4 ? std::atoi(argv[2]) : 0;
    if ((format != "sub" && format != "srt") || count <= 0) {
        std::fprintf(stderr, "usage: kalvero-gen-subs sub|srt COUNT FILE\n");
        return 2;
    }
    const std::string text = format == "srt" ? GenerateSrt(count) : GenerateSub(count);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out) {
        std::perror(argv[3]);
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
