// The bridge's command-line elements as the C runtime splits them: here the
// input's UTF-16 code units, elements separated by NUL.
#include <climits>
#include <string>
#include <vector>

#include "core/argument_scan.hpp"
#include "fuzz_input.hpp"

namespace {

// What atoi gives, saturated: the reference for optionNumber on ASCII text.
long long referenceNumber(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t c : text) {
        if (c > 0x7F) return LLONG_MIN;  // no reference
        narrow.push_back(static_cast<char>(c));
    }
    errno = 0;
    const long long value = std::strtoll(narrow.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::wstring> elements(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<wchar_t>(data[i] | data[i + 1] << 8);
        if (unit == 0) {
            elements.emplace_back();
        } else {
            elements.back().push_back(unit);
        }
    }
    const std::wstring probe = ostrevane::probePathIn(elements);
    const auto shot = ostrevane::shotRequestIn(elements);
    if (shot) fuzz::check(!shot->first.empty() && !shot->second.empty());
    ostrevane::BridgeArgs args;
    if (ostrevane::runOptionsIn(elements, args)) fuzz::check(!args.pipe.empty());
    for (const std::wstring& element : elements) {
        // strtoll stops at embedded NULs and reads "0x"/locale forms alike for
        // plain digits; compare only where both read plain decimal text.
        const long long reference = referenceNumber(element);
        if (reference != LLONG_MIN) fuzz::check(ostrevane::optionNumber(element) == reference);
    }
    return 0;
}
