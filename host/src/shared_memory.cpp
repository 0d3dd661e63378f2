#include <ostrevane/shared_memory.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <ostrevane/errors.hpp>

namespace ostrevane {

namespace {

std::uint64_t shmFreeBytes() {
    struct statvfs fs {};
    if (::statvfs("/dev/shm", &fs) != 0) return 0;
    return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// What /dev/shm would have to hold for its present content plus `bytes`.
std::uint64_t shmSizeNeededMiB(std::size_t bytes) {
    struct statvfs fs {};
    std::uint64_t used = 0;
    if (::statvfs("/dev/shm", &fs) == 0) used = static_cast<std::uint64_t>(fs.f_blocks - fs.f_bavail) * fs.f_frsize;
    constexpr std::uint64_t mib = 1024 * 1024;
    return (used + bytes + mib - 1) / mib;
}

}  // namespace

SharedMemoryFile::SharedMemoryFile(std::string name, std::size_t bytes)
    : name_(std::move(name)), size_(bytes) {
    const std::string file = path();
    // O_EXCL: an existing file belongs to someone else and is left alone.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error("Cannot create the shared-memory file " + file + " (" + std::strerror(errno) +
                    "); remove a stale file of that name or use another instance id.");
    // Reserve every page now: a sparse file would be created just as well on
    // a full /dev/shm, and the first write to a page tmpfs cannot back would
    // kill the writer (an audio thread, or the bridge) with SIGBUS.
    if (const int err = bytes > 0 ? ::posix_fallocate(fd, 0, static_cast<off_t>(bytes)) : 0; err != 0) {
        ::close(fd);
        ::unlink(file.c_str());
        if (err == ENOSPC)
            throw Error("/dev/shm is full: " + file + " needs " + std::to_string(bytes) + " bytes, and " +
                        std::to_string(shmFreeBytes()) + " are free; make /dev/shm at least " +
                        std::to_string(shmSizeNeededMiB(bytes)) +
                        " MiB (a container's --shm-size) or unload other plug-ins.");
        throw Error("Cannot reserve " + std::to_string(bytes) + " bytes for the shared-memory file " + file + " (" +
                    std::strerror(err) + "); check /dev/shm.");
    }
    if (bytes > 0) {
        void* view = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (view == MAP_FAILED) {
            const int err = errno;
            ::close(fd);
            ::unlink(file.c_str());
            throw Error("Cannot map the shared-memory file " + file + " (" + std::strerror(err) +
                        "); check the memory limits of this process.");
        }
        data_ = view;
    }
    ::close(fd);
}

SharedMemoryFile::SharedMemoryFile(SharedMemoryFile&& other) noexcept
    : name_(std::move(other.name_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      linked_(std::exchange(other.linked_, false)) {}

SharedMemoryFile::~SharedMemoryFile() {
    if (data_) ::munmap(data_, size_);
    unlinkNow();
}

void SharedMemoryFile::unlinkNow() noexcept {
    if (!linked_) return;
    linked_ = false;
    ::unlink(path().c_str());
}

}  // namespace ostrevane
