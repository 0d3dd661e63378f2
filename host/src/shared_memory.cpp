#include <ostrevane/shared_memory.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <ostrevane/errors.hpp>

namespace ostrevane {

SharedMemoryFile::SharedMemoryFile(std::string name, std::size_t bytes)
    : name_(std::move(name)), size_(bytes) {
    const std::string file = path();
    // O_EXCL: an existing file belongs to someone else and is left alone.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Error("Cannot create the shared-memory file " + file + " (" + std::strerror(errno) +
                    "); remove a stale file of that name or use another instance id.");
    if (::ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(file.c_str());
        throw Error("Cannot size the shared-memory file " + file + " to " + std::to_string(bytes) +
                    " bytes (" + std::strerror(err) + "); check the free space in /dev/shm.");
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
      size_(std::exchange(other.size_, 0)) {
    other.name_.clear();
}

SharedMemoryFile::~SharedMemoryFile() {
    if (data_) ::munmap(data_, size_);
    if (!name_.empty()) ::unlink(path().c_str());
}

}  // namespace ostrevane
