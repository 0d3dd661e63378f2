// A Win32 handle that is closed when its owner goes.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace ostrevane {

struct CloseWin32Handle {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};

using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, CloseWin32Handle>;

}  // namespace ostrevane
