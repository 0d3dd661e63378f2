// A private directory this process created; removed with its content when the
// owner goes.
#pragma once

#include <filesystem>

namespace ostrevane {

class TempDirectory {
public:
    // A new directory "ostrevane-<pid>-XXXXXX" under XDG_RUNTIME_DIR, else /tmp.
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace ostrevane
