#include "core/argument_scan.hpp"

namespace ostrevane {

std::wstring probePathIn(const std::vector<std::wstring>& elements) {
    for (std::size_t i = 1; i + 1 < elements.size(); ++i) {
        if (elements[i] == L"--probe") {
            return elements[i + 1];
        }
    }
    return {};
}

std::optional<ShotRequest> shotRequestIn(const std::vector<std::wstring>& elements) {
    // A number may follow the two values; it is accepted and not used.
    for (std::size_t i = 0; i + 2 < elements.size(); ++i) {
        if (elements[i] == L"--shot") {
            ShotRequest shot{elements[i + 1], elements[i + 2]};
            if (shot.first.empty() || shot.second.empty()) {
                return std::nullopt;
            }
            return shot;
        }
    }
    return std::nullopt;
}

bool runOptionsIn(const std::vector<std::wstring>& elements, BridgeArgs& args) {
    args = BridgeArgs{};
    const std::vector<std::wstring>& e = elements;
    std::size_t i = 1;
    while (i < e.size()) {
        const std::wstring& option = e[i];
        const std::wstring value = i + 1 < e.size() ? e[i + 1] : std::wstring();
        if (option == L"--host-id") {
            args.hostId = optionNumber(value);
        } else if (option == L"--host-pid") {
            args.hostPid = optionNumber(value);
        } else if (option == L"--pipe") {
            args.pipe = value;
        } else if (option == L"--sample-rate") {
            args.sampleRate = optionNumber(value);
        } else if (option == L"--max-block") {
            args.maxBlock = optionNumber(value);
        } else {
            ++i;  // unknown elements, "--probe" and "--shot" among them, one at a time
            continue;
        }
        i += 2;
    }
    return !args.pipe.empty();
}

std::int32_t optionNumber(const std::wstring& text) {
    constexpr long long kLowest = -2147483648LL;
    constexpr long long kHighest = 2147483647LL;
    std::size_t at = 0;
    while (at < text.size() && (text[at] == L' ' || (text[at] >= L'\t' && text[at] <= L'\r'))) ++at;
    const bool negative = at < text.size() && text[at] == L'-';
    if (at < text.size() && (text[at] == L'-' || text[at] == L'+')) ++at;
    long long magnitude = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        if (magnitude <= kHighest + 1) magnitude = magnitude * 10 + (text[at] - L'0');  // stays far below overflow
    }
    const long long value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(value < kLowest ? kLowest : value > kHighest ? kHighest : value);
}

}  // namespace ostrevane
