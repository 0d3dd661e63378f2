// Checks of the files a command names, made before Wine starts so that a
// mistake costs nothing: inputs that cannot be read, outputs that cannot be
// written, and an output that is the same file as an input or another output
// (which would destroy it). Files are compared by device and inode, so "./a",
// a symbolic link and a hard link to a file all count as that file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ostrevane::cli {

// A file named on the command line: the option that named it ("-i",
// "--state-out"), what it is for the user ("input", "state file") and its path.
struct NamedFile {
    std::string option;
    std::string what;
    std::filesystem::path path;
};

// Throws CliError unless `file` is an existing, readable file (not a folder).
void checkReadableFile(const NamedFile& file);

// Throws CliError unless `file` can be created or replaced: its folder exists
// and is writable, and the file, if it exists, is a writable regular file.
void checkWritableFile(const NamedFile& file);

// Throws CliError (a command-line mistake) when an output is the same file as
// an input or as another output. Empty paths are ignored.
void refuseSharedFiles(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs);

}  // namespace ostrevane::cli
