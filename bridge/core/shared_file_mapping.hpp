// A read-write mapping of a file the host created under /dev/shm, opened
// through its DOS path. The primitive under the command channel and every
// instance's shared objects. Opened and closed by the command thread.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace ostrevane {

class SharedFileMapping {
public:
    SharedFileMapping() = default;
    ~SharedFileMapping() { close(); }
    SharedFileMapping(const SharedFileMapping&) = delete;
    SharedFileMapping& operator=(const SharedFileMapping&) = delete;

    // name begins with '/' (as shmFileName returns). Maps exactly minBytes
    // bytes; fails when the file is shorter. On false the object is closed and
    // GetLastError() tells why.
    bool open(const std::string& name, std::uint32_t minBytes);
    void close();

    void* view() const { return view_; }
    std::uint32_t size() const { return size_; }

private:
    bool fail();

    void* view_ = nullptr;
    std::uint32_t size_ = 0;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
};

}  // namespace ostrevane
