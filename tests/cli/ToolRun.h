// kalvero-retime started as a user starts it, through the shell, with what it left on its two streams.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The names in a folder, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// The arguments of the "points:" line of a dry run's report, ready to be given back.
inline std::vector<std::string> PrintedPoints(const std::string& report)
{
    const std::size_t at = report.find("\n  points: ");
    if (at == std::string::npos)
        return {};
    std::istringstream words(report.substr(at + 11, report.find('\n', at + 1) - at - 11));
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word);
    return args;
}

/// What one run of the tool left behind.
struct TRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

/// Runs the tool (KALVERO_RETIME, or program) with args, its standard output and error caught in dir/stdout and
/// dir/stderr; environment ("LD_DEBUG=files") is set for it alone.
inline TRun RunTool(const std::filesystem::path& dir, const std::vector<std::string>& args,
                    const std::string& program = KALVERO_RETIME, const std::string& environment = {})
{
    std::string command = (environment.empty() ? "" : "env " + environment + " ") + "'" + program + "'";
    for (const std::string& arg : args) {
        // Every argument in single quotes, a quote inside written as '\''.
        std::string quoted = "'";
        for (const char c : arg)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += " " + quoted + "'";
    }
    command += " >'" + (dir / "stdout").string() + "' 2>'" + (dir / "stderr").string() + "'";
    const int status = std::system(command.c_str());
    TRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadBytes(dir / "stdout");
    run.Err = ReadBytes(dir / "stderr");
    return run;
}
