/*
 * Writes bytes through a POSIX descriptor that the object owns from construction until close() or
 * the destructor. Failures of writing, seeking and closing all go through fail(), which records
 * the first cause, so a caller may do many writes and ask failed() or errorText() once at the end.
 */
#include "output_file.hpp"

#include "cli_error.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrevane::cli {

OutputFile::OutputFile(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw CliError("cannot create output " + path.string() + ": " + std::strerror(errno));
}

OutputFile::~OutputFile() { close(); }

// Later errors are often consequences of the first, so only that one is kept. EIO stands in when
// errno is 0, since error_ == 0 means no failure.
bool OutputFile::fail() {
    if (error_ == 0) error_ = errno ? errno : EIO;
    return false;
}

bool OutputFile::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    // A write may take only part of the data: if 4 of 10 bytes go out, the loop continues with the
    // other 6.
    while (size > 0) {
        const ssize_t put = ::write(fd_, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return fail();
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool OutputFile::writeAt(std::int64_t offset, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::pwrite(fd_, bytes, size, offset);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return fail();
        bytes += put;
        offset += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::int64_t OutputFile::seek(std::int64_t offset, int whence) {
    const off_t at = ::lseek(fd_, offset, whence);
    if (at < 0) fail();
    return at;
}

std::int64_t OutputFile::size() const {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
}

bool OutputFile::close() {
    if (fd_ < 0) return !failed();
    const int result = ::close(fd_);
    // Cleared before the result is examined, so that the destructor or a second close() never
    // closes a descriptor number that may since have been reused.
    fd_ = -1;
    if (result != 0 && errno != EINTR) fail();
    return !failed();
}

std::string OutputFile::errorText() const { return error_ ? std::strerror(error_) : ""; }

}  // namespace ostrevane::cli
