#include "file_checks.hpp"

#include "cli_error.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace ostrevane::cli {
namespace fs = std::filesystem;

namespace {

// A file that exists is its device and inode; one that does not yet exist is
// its folder's device and inode and its name.
struct FileIdentity {
    dev_t device;
    ino_t inode;
    std::string name;
    bool operator==(const FileIdentity&) const = default;
};

fs::path folderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

std::optional<FileIdentity> identityOf(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) return FileIdentity{st.st_dev, st.st_ino, {}};
    if (::stat(folderOf(path).c_str(), &st) == 0) return FileIdentity{st.st_dev, st.st_ino, path.filename().string()};
    return std::nullopt;
}

bool sameFile(const fs::path& a, const fs::path& b) {
    auto idA = identityOf(a);
    auto idB = identityOf(b);
    return idA && idB && *idA == *idB;
}

[[noreturn]] void refuse(const NamedFile& output, const NamedFile& other, const std::string& consequence) {
    throw CliError(output.option + " " + output.path.string() + " is the same file as " + other.option + " " +
                       other.path.string() + "; " + consequence,
                   ExitCode::usage);
}

}  // namespace

void checkReadableFile(const NamedFile& file) {
    const std::string head = "cannot read " + file.what + " " + file.path.string() + ": ";
    std::error_code ec;
    const fs::file_status status = fs::status(file.path, ec);
    if (!fs::exists(status)) throw CliError(head + "no such file");
    if (fs::is_directory(status)) throw CliError(head + "it is a folder, not a file");
    if (::access(file.path.c_str(), R_OK) != 0) throw CliError(head + "permission denied");
}

void checkWritableFile(const NamedFile& file) {
    const std::string head = "cannot write " + file.what + " " + file.path.string() + ": ";
    std::error_code ec;
    const fs::file_status status = fs::status(file.path, ec);
    if (fs::is_directory(status)) throw CliError(head + "it is a folder");
    if (fs::exists(status)) {
        if (!fs::is_regular_file(status)) throw CliError(head + "it is not a regular file");
        if (::access(file.path.c_str(), W_OK) != 0) throw CliError(head + "permission denied");
        return;
    }
    const fs::path folder = folderOf(file.path);
    if (!fs::is_directory(folder, ec)) throw CliError(head + "the folder " + folder.string() + " does not exist");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        throw CliError(head + "the folder " + folder.string() + " is not writable");
}

void refuseSharedFiles(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& out = outputs[i];
        if (out.path.empty()) continue;
        for (const NamedFile& in : inputs)
            if (!in.path.empty() && sameFile(out.path, in.path))
                refuse(out, in, "writing it would destroy the " + in.what + ": choose another " + out.what);
        for (std::size_t j = 0; j < i; ++j)
            if (!outputs[j].path.empty() && sameFile(out.path, outputs[j].path))
                refuse(out, outputs[j], "one would overwrite the other: give them different names");
    }
}

}  // namespace ostrevane::cli
