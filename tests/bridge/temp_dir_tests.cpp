/*
 * Checks how bridgeTempDir turns Unix paths from the environment into Z: drive paths that end in
 * one backslash. Each case sets the variables through scoped objects, calls the function, and lets
 * the destructors put the old values back.
 */
#include <doctest.h>

#include <windows.h>

#include <optional>
#include <string>

#include "core/log.hpp"

using namespace ostrevane;

namespace {

// Sets (or, with nullptr, removes) a variable for one test and restores it.
class ScopedEnvironment {
public:
    // The name pointer is kept, not copied, so it must outlive the object; the tests pass
    // literals.
    ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t buffer[4096];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 4096);
        if (length > 0 && length < 4096) {
            saved_ = std::wstring(buffer, length);
        }
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_, saved_ ? saved_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const wchar_t* name_;
    std::optional<std::wstring> saved_;
};

}  // namespace

TEST_CASE("bridgeTempDir prefers OSTREVANE_BRIDGE_TMPDIR, then XDG_RUNTIME_DIR, then /tmp") {
    const ScopedEnvironment xdg(L"XDG_RUNTIME_DIR", L"/run/user/1000");
    {
        const ScopedEnvironment own(L"OSTREVANE_BRIDGE_TMPDIR", L"/run/user/1000/b");
        CHECK(bridgeTempDir() == L"Z:\\run\\user\\1000\\b\\");
    }
    {
        const ScopedEnvironment own(L"OSTREVANE_BRIDGE_TMPDIR", L"");  // empty counts as unset
        CHECK(bridgeTempDir() == L"Z:\\run\\user\\1000\\");
        // This nested object saves the outer /run/user/1000 value and is destroyed first, so the
        // variables unwind in reverse order.
        const ScopedEnvironment noXdg(L"XDG_RUNTIME_DIR", nullptr);
        CHECK(bridgeTempDir() == L"Z:\\tmp\\");
    }
    {
        const ScopedEnvironment own(L"OSTREVANE_BRIDGE_TMPDIR", L"/tmp/");
        CHECK(bridgeTempDir() == L"Z:\\tmp\\");  // no second backslash
    }
}
