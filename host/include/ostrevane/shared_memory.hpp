// A file under /dev/shm that this process created and mapped. Removed again
// when the owner goes; a file that already exists is never touched.
#pragma once

#include <cstddef>
#include <string>

namespace ostrevane {

class SharedMemoryFile {
public:
    // Creates /dev/shm/<name> (which must not exist yet) with `bytes` zero
    // bytes, all reserved, and maps it read-write. Throws Error, naming a full
    // /dev/shm and the size it needs.
    SharedMemoryFile(std::string name, std::size_t bytes);
    ~SharedMemoryFile();
    SharedMemoryFile(SharedMemoryFile&& other) noexcept;
    SharedMemoryFile& operator=(SharedMemoryFile&&) = delete;
    SharedMemoryFile(const SharedMemoryFile&) = delete;
    SharedMemoryFile& operator=(const SharedMemoryFile&) = delete;

    void* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    const std::string& name() const noexcept { return name_; }
    std::string path() const { return "/dev/shm/" + name_; }
    // Removes the name now (once every peer has mapped the file), so that
    // nothing is left behind if this process dies; the mapping stays.
    void unlinkNow() noexcept;

private:
    std::string name_;
    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool linked_ = true;
};

}  // namespace ostrevane
