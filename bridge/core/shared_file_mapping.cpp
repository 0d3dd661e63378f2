#include "core/shared_file_mapping.hpp"

#include "core/paths.hpp"

namespace ostrevane {

bool SharedFileMapping::fail() {
    // Releasing the handles must not hide the error that made the open fail.
    const DWORD error = GetLastError();
    close();
    SetLastError(error);
    return false;
}

bool SharedFileMapping::open(const std::string& name, std::uint32_t minBytes) {
    close();
    // The host creates these files; the bridge only ever opens existing ones.
    const std::wstring dosPath = unixToDosPath("/dev/shm" + name);
    file_ = CreateFileW(dosPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        return false;
    }
    // A mapping of the whole file: a view of more bytes than the file holds
    // is refused, so no separate size query (a round trip to Wine's server).
    mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (mapping_ == nullptr) {
        return fail();
    }
    view_ = MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, minBytes);
    if (view_ == nullptr) {
        return fail();
    }
    size_ = minBytes;
    return true;
}

void SharedFileMapping::close() {
    if (view_ != nullptr) {
        UnmapViewOfFile(view_);
    }
    if (mapping_ != nullptr) {
        CloseHandle(mapping_);
    }
    if (file_ != INVALID_HANDLE_VALUE) {
        CloseHandle(file_);
    }
    view_ = nullptr;
    size_ = 0;
    file_ = INVALID_HANDLE_VALUE;
    mapping_ = nullptr;
}

}  // namespace ostrevane
