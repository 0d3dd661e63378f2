#include "editor/vblank_wait.hpp"

#include <windows.h>
#include <dxgi.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "core/log.hpp"
#include "core/proc_address.hpp"

namespace ostrevane {
namespace {

// IUnknown (3), IDXGIObject (4), then GetDesc, GetDisplayModeList,
// FindClosestMatchingMode and WaitForVBlank.
constexpr std::size_t kWaitForVBlankSlot = 10;
constexpr DWORD kFallbackRefreshHz = 60;
constexpr DWORD kLowestRefreshHz = 24;  // below this Wine reports a default, not a rate

using CreateFactory = HRESULT(WINAPI*)(REFIID, void**);
using WaitForVBlank = HRESULT(STDMETHODCALLTYPE*)(IDXGIOutput*);

// Performance-counter ticks per refresh, set before the replacement is
// installed and never changed afterwards.
LONGLONG refreshTicks = 0;
LONGLONG counterHz = 1;

DWORD refreshRate() {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency >= kLowestRefreshHz)
        return mode.dmDisplayFrequency;
    return kFallbackRefreshHz;
}

// Sleeps until the next multiple of the refresh period on the performance
// counter: every waiting thread wakes at the same moments, as on a display.
HRESULT STDMETHODCALLTYPE waitForNextRefresh(IDXGIOutput*) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const LONGLONG next = (now.QuadPart / refreshTicks + 1) * refreshTicks;
    const LONGLONG milliseconds = ((next - now.QuadPart) * 1000 + counterHz - 1) / counterHz;
    Sleep(static_cast<DWORD>(milliseconds));
    return S_OK;
}

struct Release {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class Interface>
using ComRef = std::unique_ptr<Interface, Release>;

// The first output of the first adapter; empty when there is none (no
// display) or DXGI cannot be loaded, with `why` telling which.
ComRef<IDXGIOutput> firstOutput(std::string& why) {
    // Kept for the process's life: a fresh copy would bring the failing wait back.
    const HMODULE dxgi = LoadLibraryW(L"dxgi.dll");
    const auto create = procAddress<CreateFactory>(dxgi, "CreateDXGIFactory");
    IDXGIFactory* rawFactory = nullptr;
    if (!create || FAILED(create(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&rawFactory)))) {
        why = "no DXGI factory";
        return nullptr;
    }
    const ComRef<IDXGIFactory> factory(rawFactory);
    IDXGIAdapter* rawAdapter = nullptr;
    IDXGIOutput* output = nullptr;
    if (SUCCEEDED(factory->EnumAdapters(0, &rawAdapter))) {
        const ComRef<IDXGIAdapter> adapter(rawAdapter);
        if (FAILED(adapter->EnumOutputs(0, &output))) output = nullptr;
    }
    if (!output) why = "no DXGI output";
    return ComRef<IDXGIOutput>(output);
}

// Writes the slot with one pointer store: a toolkit thread may be calling
// through it at this moment.
bool replaceSlot(void** slot, void* replacement) {
    DWORD previous = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous)) return false;
    std::atomic_ref<void*>(*slot).store(replacement, std::memory_order_release);
    DWORD ignored = 0;
    VirtualProtect(slot, sizeof *slot, previous, &ignored);
    return true;
}

void installVBlankWait() {
    std::string why;
    const ComRef<IDXGIOutput> output = firstOutput(why);
    if (!output) {
        logLine("editor: vertical-blank wait left alone (" + why + ")");
        return;
    }
    const HRESULT answer = output->WaitForVBlank();
    if (SUCCEEDED(answer)) return;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const DWORD hz = refreshRate();
    counterHz = frequency.QuadPart;
    refreshTicks = frequency.QuadPart / hz;
    // Every output of Wine's DXGI shares this table.
    void** table = *reinterpret_cast<void***>(output.get());
    const bool replaced = replaceSlot(&table[kWaitForVBlankSlot],
                                      reinterpret_cast<void*>(static_cast<WaitForVBlank>(&waitForNextRefresh)));
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(answer));
    logLine(std::string("editor: DXGI WaitForVBlank failed with ") + code +
            (replaced ? "; outputs now wait for the next refresh at " + std::to_string(hz) + " Hz"
                      : "; its table could not be written"));
}

}  // namespace

void ensureVBlankWait() {
    static bool started = false;  // command thread only
    if (started || !GetModuleHandleW(L"dxgi.dll")) return;
    started = true;
    installVBlankWait();
}

}  // namespace ostrevane
