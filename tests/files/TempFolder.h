// A fresh temporary folder per test, with helpers to write and read whole files in it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

/// A new empty folder under the system's temporary folder, or under parent, removed with everything in it at the end.
class TTempFolder {
public:
    explicit TTempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
        std::string pattern = (parent / "kalvero-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TTempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        // Give back any permission a test took away, so that everything can be removed.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 FPath, std::filesystem::directory_options::skip_permission_denied, ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    /// The full name of name inside the folder.
    std::string operator/(std::string_view name) const { return (FPath / name).string(); }
    const std::filesystem::path& Path() const { return FPath; }

    /// Writes bytes as the file name inside the folder and returns its full name.
    std::string Write(std::string_view name, std::string_view bytes) const
    {
        const std::string fileName = *this / name;
        std::ofstream(fileName, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return fileName;
    }

private:
    std::filesystem::path FPath;
};

/// The whole content of a file.
inline std::string ReadFileBytes(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
