/*
 * Builds one parameter's text line from two fixed stack buffers, with the name, which has no
 * length limit, written straight into the output between them. Each number helper takes the
 * current write position and the buffer's end and returns the new position, so the calls must run
 * in column order. Text that does not fit is dropped instead of running past the buffer.
 */
#include "foreign/parameter_line.hpp"

#include <charconv>
#include <system_error>

namespace ostrevane {
namespace {

constexpr std::size_t kValuePieceBytes = 63;
// Ample: a "%.9g" number takes at most 16 characters (-1.23456789e-308) and a uint32 10, so the
// tail needs no more than 57 bytes.
constexpr std::size_t kTailPieceBytes = 95;

// to_chars with a precision is the C locale's printf, whatever locale a
// plug-in has set in a runtime it shares with the bridge.
char* putGeneral(char* first, char* last, double value) {
    const std::to_chars_result result = std::to_chars(first, last, value, std::chars_format::general, 9);
    // On failure the position goes back to first, so the column stays empty but its separator
    // still follows.
    return result.ec == std::errc() ? result.ptr : first;
}

char* putUnsigned(char* first, char* last, std::uint32_t value) {
    const std::to_chars_result result = std::to_chars(first, last, value);
    return result.ec == std::errc() ? result.ptr : first;
}

void putChar(char*& at, char* last, char c) {
    if (at < last) *at++ = c;
}

}  // namespace

void appendParameterLine(std::vector<char>& out, double value, std::string_view name, std::uint32_t id,
                         double minimum, double maximum, std::uint32_t flag) {
    char valuePiece[kValuePieceBytes];
    char* at = putGeneral(valuePiece, valuePiece + kValuePieceBytes, value);
    putChar(at, valuePiece + kValuePieceBytes, '\t');
    out.insert(out.end(), valuePiece, at);

    for (const char c : name) out.push_back(c == '\t' || c == '\n' || c == '\r' ? ' ' : c);

    char tail[kTailPieceBytes];
    char* const last = tail + kTailPieceBytes;
    at = tail;
    putChar(at, last, '\t');
    at = putUnsigned(at, last, id);
    putChar(at, last, '\t');
    at = putGeneral(at, last, minimum);
    putChar(at, last, '\t');
    at = putGeneral(at, last, maximum);
    putChar(at, last, '\t');
    at = putUnsigned(at, last, flag);
    putChar(at, last, '\n');
    out.insert(out.end(), tail, at);
}

}  // namespace ostrevane
