#include "vst3/vst3_binary_folder.hpp"

namespace ostrevane {

const wchar_t* vst3BinaryFolder() noexcept { return L"x86_64-win"; }

}  // namespace ostrevane
