// What the name of a file to be saved comes to once its symbolic links are followed.
#pragma once

#include <string>

/// Where a save goes: a file by its name without links, or a descriptor that this process already holds.
struct TSaveTarget {
    /// The file to replace or to create, every symbolic link followed, a dangling one included.
    std::string Path;
    /// The descriptor that the name stands for, or -1.
    int Descriptor = -1;
};

/// "/dev/stdout", "/dev/fd/3" or "/proc/self/fd/3", however spelled or linked -> descriptor 1 or 3;
/// "link.srt" pointing at the absent "new.srt" -> "/folder/new.srt". Fails with "Cannot create file %s" when the
/// name cannot stand for a file: empty, ending in "/", "." or "..", or caught in a loop of links.
TSaveTarget ResolveSaveTarget(const std::string& fileName);
