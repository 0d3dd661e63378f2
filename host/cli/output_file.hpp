// The file a sound writer fills, written through its descriptor so that a
// failure names its system cause ("No space left on device") whatever the
// format, instead of an encoder's own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace ostrevane::cli {

class OutputFile {
public:
    // Creates or truncates the file; throws CliError naming it and the cause.
    explicit OutputFile(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Each returns false on failure and keeps the first system error.
    bool write(const void* data, std::size_t size);                         // at the position
    bool writeAt(std::int64_t offset, const void* data, std::size_t size);  // position unchanged
    std::int64_t seek(std::int64_t offset, int whence);                     // -1 on failure
    std::int64_t position() { return seek(0, SEEK_CUR); }
    std::int64_t size() const;
    bool close();  // a close can report a late write error, as on network file systems

    bool failed() const { return error_ != 0; }
    std::string errorText() const;  // the first system error, or "" when none

private:
    bool fail();
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace ostrevane::cli
