#include "files/SaveTarget.h"

#include <climits>
#include <linux/magic.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "core/Error.h"

namespace {

// As many links as the system itself follows in one name.
constexpr int MaxLinks = 40;

/// "3" -> true; "", "03", "+3" and numbers beyond int -> false: the names the system gives descriptors.
bool IsDescriptorName(std::string_view name)
{
    if (name.empty() || name.size() > 9 || (name[0] == '0' && name.size() > 1))
        return false;
    for (const char c : name) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

/// A name being taken apart: the folders reached so far, none of them a link, and the pieces still to come.
class TWalk {
public:
    /// Pieces of text go in front of those still to come; "a//./b/" -> "a", "b", ".": a final "." keeps the
    /// trailing slash, which says that a folder is meant.
    void Prepend(std::string_view text)
    {
        if (!text.empty() && text[0] == '/') {
            FAbsolute = true;
            FFolders.clear();
        }
        std::vector<std::string> pieces;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t slash = text.find('/', start);
            if (slash == std::string_view::npos)
                slash = text.size();
            const std::string_view piece = text.substr(start, slash - start);
            if (!piece.empty() && piece != ".")
                pieces.emplace_back(piece);
            start = slash + 1;
        }
        if (!text.empty() && (text.back() == '/' || text.ends_with("/.") || text == "."))
            pieces.emplace_back(".");
        FPending.insert(FPending.end(), pieces.rbegin(), pieces.rend());
    }

    /// Puts the working folder in front, as the system does for a relative name; stays relative when it is unknown.
    void StartAtWorkingFolder()
    {
        char folder[PATH_MAX];
        if (::getcwd(folder, sizeof folder) && folder[0] == '/')
            Prepend(folder);
    }

    bool Done() const noexcept { return FPending.empty(); }
    bool Absolute() const noexcept { return FAbsolute; }
    const std::vector<std::string>& Folders() const noexcept { return FFolders; }

    std::string Next()
    {
        std::string piece = std::move(FPending.back());
        FPending.pop_back();
        return piece;
    }

    void Enter(std::string piece) { FFolders.push_back(std::move(piece)); }
    /// Leaves the last folder, which is no link, so its parent is the one its name shows.
    void Leave()
    {
        if (!FFolders.empty() && FFolders.back() != "..")
            FFolders.pop_back();
        else if (!FAbsolute)
            FFolders.push_back("..");
    }

    /// The folders reached, then piece.
    std::string Name(std::string_view piece = {}) const
    {
        std::string name = FAbsolute ? "/" : "";
        for (const std::string& folder : FFolders) {
            name += folder;
            name += '/';
        }
        if (piece.empty() && name.size() > 1)
            name.pop_back();
        name += piece;
        return name.empty() ? "." : name;
    }

    /// The folders reached, then every piece still to come as it stands, for the system to make sense of.
    std::string NameOfTheRest(std::string_view piece)
    {
        std::string name = Name(piece);
        while (!Done()) {
            name += '/';
            name += Next();
        }
        return name;
    }

private:
    bool FAbsolute = false;
    std::vector<std::string> FFolders;
    std::vector<std::string> FPending; // the next piece last
};

/// Whether the folders are the descriptor folder of this process: /proc/PID/fd or /proc/PID/task/TID/fd.
bool IsOwnDescriptorFolder(const TWalk& walk)
{
    const std::vector<std::string>& f = walk.Folders();
    if (!walk.Absolute() || f.size() < 3 || f[0] != "proc" || f[1] != std::to_string(::getpid()) || f.back() != "fd")
        return false;
    return f.size() == 3 || (f.size() == 5 && f[2] == "task" && IsDescriptorName(f[3]));
}

bool OnProcFs(const std::string& folder)
{
    struct statfs fs {};
    return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

/// The text of a symbolic link; false when it cannot be read.
bool ReadLink(const std::string& name, std::string& text)
{
    text.resize(PATH_MAX);
    for (;;) {
        const ssize_t n = ::readlink(name.c_str(), text.data(), text.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return true;
        }
        text.resize(text.size() * 2);
    }
}

} // namespace

TSaveTarget ResolveSaveTarget(const std::string& fileName)
{
    const TError cannotCreate("Cannot create file " + fileName);
    if (fileName.empty())
        throw cannotCreate;
    TWalk walk;
    walk.Prepend(fileName);
    if (fileName[0] != '/')
        walk.StartAtWorkingFolder();
    int links = 0;
    while (!walk.Done()) {
        std::string piece = walk.Next();
        const bool last = walk.Done();
        if (piece == "." || piece == "..") {
            // A file cannot be named by a folder's own name.
            if (last)
                throw cannotCreate;
            if (piece == "..")
                walk.Leave();
            continue;
        }
        // A descriptor of this process is not followed to the file behind it: it is the target itself.
        if (last && IsDescriptorName(piece) && IsOwnDescriptorFolder(walk))
            return {walk.Name(piece), std::stoi(piece)};

        const std::string name = walk.Name(piece);
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0)
            return {walk.NameOfTheRest(piece), -1}; // a file still to be made, or a folder that is missing or closed
        if (!S_ISLNK(st.st_mode)) {
            walk.Enter(std::move(piece));
            continue;
        }
        std::string text;
        if (++links > MaxLinks || !ReadLink(name, text) || text.empty())
            throw cannotCreate;
        // A link of the system's process folders, such as a descriptor of another process, may stand for a pipe or
        // a removed file with a text that names nothing; the system follows it when the file is opened.
        const std::string folder = walk.Name();
        if (OnProcFs(folder)) {
            struct stat linked {};
            if (::lstat((text[0] == '/' ? text : folder + "/" + text).c_str(), &linked) != 0) {
                if (!last)
                    throw cannotCreate;
                return {name, -1};
            }
        }
        walk.Prepend(text);
    }
    return {walk.Name(), -1};
}
