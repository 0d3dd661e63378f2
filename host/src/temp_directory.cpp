#include <ostrevane/temp_directory.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ostrevane/errors.hpp>

#include "temp_directory_name.hpp"

namespace ostrevane {

TempDirectory::TempDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path base = (runtime && *runtime) ? runtime : "/tmp";
    // The pid lets a later run remove the directory if we die without doing so.
    std::string pattern =
        (base / (std::string(detail::kTemporaryDirectoryPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw Error("Cannot create a temporary directory in " + base.string() + " (" +
                    std::strerror(errno) + "); check that it exists and is writable.");
    path_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace ostrevane
