#include "vst3/vst3_binary_folder.hpp"

namespace ostrevane {

const wchar_t* vst3BinaryFolder() noexcept { return L"x86-win"; }

}  // namespace ostrevane
