// A /dev/shm file made by a test the way the host makes them, removed again
// at the end of the test.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

#include "core/paths.hpp"

namespace ostrevane::testing {

class ShmTestFile {
public:
    // name begins with '/'; the process id keeps parallel runs apart.
    explicit ShmTestFile(const std::string& baseName)
        : name_(baseName + "_" + std::to_string(GetCurrentProcessId())), dosPath_(unixToDosPath("/dev/shm" + name_)) {}
    ~ShmTestFile() { DeleteFileW(dosPath_.c_str()); }
    ShmTestFile(const ShmTestFile&) = delete;
    ShmTestFile& operator=(const ShmTestFile&) = delete;

    // Replaces the file with `size` bytes, the first ones taken from head.
    bool create(std::size_t size, const std::string& head = {}) const {
        std::string bytes(size, '\0');
        bytes.replace(0, std::min(head.size(), size), head, 0, std::min(head.size(), size));
        const HANDLE file =
            CreateFileW(dosPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;
        }
        DWORD written = 0;
        const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                        written == bytes.size();
        CloseHandle(file);
        return ok;
    }

    std::string readAll() const {
        const HANDLE file = CreateFileW(dosPath_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return {};
        }
        std::string bytes(1 << 20, '\0');
        DWORD read = 0;
        ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        CloseHandle(file);
        bytes.resize(read);
        return bytes;
    }

    bool remove() const { return DeleteFileW(dosPath_.c_str()) != 0; }

    const std::string& name() const { return name_; }
    // The Windows-style name whose shmFileName is name().
    std::wstring objectName() const { return L"\\\\.\\pipe\\" + std::wstring(name_.begin() + 1, name_.end()); }

private:
    std::string name_;
    std::wstring dosPath_;
};

}  // namespace ostrevane::testing
