/*
 * Checks how message boxes are answered silently, from the helpers up to the live user32
 * functions. defaultButtonOf picks an answer from the style bits, limitRetries may replace it, and
 * messageBoxReport words the line that is logged. The byte helpers judge the first bytes of a
 * function and build the jumps that redirect it. The last case redirects the real functions in
 * this process, and its order matters: the first take-over must come before the calls, and the
 * second must find its work in place.
 */
#include <doctest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "silentdialogs/jump_bytes.hpp"
#include "silentdialogs/message_box_answer.hpp"
#include "silentdialogs/message_box_interception.hpp"

using namespace ostrevane::silentdialogs;

TEST_CASE("a message box is answered with the default button of its button set") {
    struct Case {
        UINT type;
        int answer;
    };
    // The low four bits choose the button set and the bits of 0xF00 the default: MB_YESNO |
    // MB_DEFBUTTON2 is 0x104, set 4 with its second button, hence IDNO. A default past the end
    // falls back to the first button, and the unnamed sets 7 and 15 give IDOK.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON3, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDOK},  // OK whatever the default
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON4, IDABORT},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},  // past the set: its first button
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},
        {MB_CANCELTRYCONTINUE, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {7, IDOK},
        {15 | MB_DEFBUTTON2, IDOK},
        // Icons, modality and the other flags change nothing.
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONERROR | MB_SYSTEMMODAL | MB_TOPMOST | MB_SETFOREGROUND, IDNO},
        {MB_RETRYCANCEL | MB_ICONWARNING | MB_TASKMODAL, IDRETRY},
    };
    for (const Case& c : cases) {
        CAPTURE(c.type);
        CHECK(defaultButtonOf(c.type) == c.answer);
    }
}

TEST_CASE("after two retries every retry-kind answer aborts or cancels") {
    // One counter serves all boxes, and IDRETRY and IDTRYAGAIN both add to it. The first and third
    // calls use up the two retries, so the fourth is turned into IDCANCEL. MB_ABORTRETRYIGNORE has
    // no Cancel button and gets IDABORT instead.
    std::atomic<std::int32_t> retries{0};
    CHECK(limitRetries(IDRETRY, MB_RETRYCANCEL, retries) == IDRETRY);
    CHECK(limitRetries(IDOK, MB_OK, retries) == IDOK);  // not counted
    CHECK(limitRetries(IDTRYAGAIN, MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, retries) == IDTRYAGAIN);
    CHECK(limitRetries(IDRETRY, MB_RETRYCANCEL, retries) == IDCANCEL);
    CHECK(limitRetries(IDRETRY, MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, retries) == IDABORT);
    CHECK(limitRetries(IDTRYAGAIN, MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, retries) == IDCANCEL);
    CHECK(limitRetries(IDNO, MB_YESNO | MB_DEFBUTTON2, retries) == IDNO);
}

TEST_CASE("the report keeps the first 200 bytes of the text on one line") {
    // The literal is 19 bytes long and is padded to 300, so 181 of the x characters fit into the
    // 200 that are kept. CR and LF each become a space of their own, which is why two follow "line
    // one". The number at the end of the report is the answer, 7 for IDNO.
    std::string text = "line one\r\nline two\n";
    text.resize(300, 'x');
    const std::string report = messageBoxReport("Licence", text, IDNO);
    const std::string shown = "line one  line two " + std::string(200 - 19, 'x');
    CHECK(report == "answered a plugin message box without showing it [Licence] \"" + shown + "\" -> 7");
    CHECK(messageBoxReport("", "", IDOK) == "answered a plugin message box without showing it [] \"\" -> 1");
}

TEST_CASE("a hot-patch prologue is five filler bytes and mov edi, edi") {
    using Bytes = std::array<std::uint8_t, 7>;
    // The array holds the five bytes before the entry and the two at it. 0xCC and 0x90 both count
    // as filler and may be mixed.
    CHECK(hasHotPatchPrologue(Bytes{0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x8B, 0xFF}));
    CHECK(hasHotPatchPrologue(Bytes{0x90, 0xCC, 0x90, 0x90, 0xCC, 0x8B, 0xFF}));
    // Wine's i386 user32: stack realignment behind alignment padding.
    CHECK_FALSE(hasHotPatchPrologue(Bytes{0x00, 0x00, 0x00, 0x00, 0x90, 0x8D, 0x4C}));
    // 8B EC is mov ebp, esp, which does real work and cannot be overwritten like mov edi, edi.
    CHECK_FALSE(hasHotPatchPrologue(Bytes{0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x8B, 0xEC}));
    // All five bytes must be filler, since the near jump overwrites each of them and 0x14 may
    // belong to the code in front.
    CHECK_FALSE(hasHotPatchPrologue(Bytes{0x14, 0xCC, 0xCC, 0xCC, 0xCC, 0x8B, 0xFF}));
    // Already hot-patched by someone: the entry holds the short jump back.
    CHECK_FALSE(hasHotPatchPrologue(Bytes{0xE9, 0x10, 0x20, 0x30, 0x40, 0xEB, 0xF9}));
}

// The operand of E9 is the target minus the address after the five-byte jump, modulo 2^32 and low
// byte first. From 0x7E001005 to 0x7E002000 that is 0x7E002000 - 0x7E00100A = 0xFF6.
TEST_CASE("32-bit jumps: the hot patch lands on the replacement from the filler") {
    // Filler at 0x7E001000, entry at 0x7E001005, replacement below it.
    const auto hotPatch = nearJumpBytes(0x7E001000, 0x00401230);
    // 0x00401230 - 0x7E001005 wraps to 0x8240022B.
    CHECK(hotPatch == std::array<std::uint8_t, 5>{0xE9, 0x2B, 0x02, 0x40, 0x82});
    // The short jump is two bytes long, exactly the size of the mov edi, edi it replaces, and
    // leads to the near jump in the filler.
    CHECK(kShortJumpBack == std::array<std::uint8_t, 2>{0xEB, 0xF9});  // back 7: from entry + 2 to entry - 5

    // Over the entry itself (no prologue): counts from entry + 5.
    CHECK(nearJumpBytes(0x7E001005, 0x7E002000) == std::array<std::uint8_t, 5>{0xE9, 0xF6, 0x0F, 0x00, 0x00});
    // A target below the jump gives a negative distance: 0x00400000 - 0x00401005 is -0x1005,
    // stored as 0xFFFFEFFB.
    CHECK(nearJumpBytes(0x00401000, 0x00400000) == std::array<std::uint8_t, 5>{0xE9, 0xFB, 0xEF, 0xFF, 0xFF});
}

TEST_CASE("64-bit jump: jmp qword [rip+0] and the target, little-endian") {
    // With displacement 0 the six-byte instruction reads its target from the eight bytes right
    // behind it, so the 14 bytes work at any address and change no general register.
    CHECK(absoluteJumpBytes(0x00007FF612345678ull) ==
          std::array<std::uint8_t, 14>{0xFF, 0x25, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xF6, 0x7F, 0, 0});
}

TEST_CASE("an entry that already starts with a jump counts as redirected by someone else") {
    using Bytes = std::array<std::uint8_t, 2>;
    // FF needs its second byte to be told apart, as FF 15 below shows. EB F9 is what a hot-patched
    // entry starts with, so an earlier patch is recognised too.
    CHECK(startsWithJump(Bytes{0xE9, 0x00}));
    CHECK(startsWithJump(Bytes{0xEB, 0xF9}));
    CHECK(startsWithJump(Bytes{0xFF, 0x25}));
    CHECK_FALSE(startsWithJump(Bytes{0x48, 0x83}));  // sub rsp, as Wine's x86_64 MessageBoxW
    CHECK_FALSE(startsWithJump(Bytes{0x8D, 0x4C}));  // lea ecx, as Wine's i386 entries
    CHECK_FALSE(startsWithJump(Bytes{0xFF, 0x15}));  // call, not a jump
}

TEST_CASE("Wine's user32 message boxes are taken over and answered without a window") {
    std::vector<std::string> reports;
    // The callback is still used after this call returns: the message boxes below report through
    // it into the vector.
    const int taken = interceptMessageBoxes([&](const std::string& line) { reports.push_back(line); });
    MESSAGE("entry points taken over: " << taken);
    CHECK(taken == 9);
    CHECK(reports.empty());  // none left alone

    CHECK(MessageBoxW(nullptr, L"Register now?", L"Licence", MB_YESNO | MB_DEFBUTTON2) == IDNO);
    CHECK(MessageBoxA(nullptr, "Caf\xC3\xA9", "A", MB_OK) == IDOK);
    CHECK(MessageBoxExW(nullptr, L"t", L"Ex", MB_YESNOCANCEL | MB_DEFBUTTON3, 0) == IDCANCEL);
    MSGBOXPARAMSW params{};
    params.cbSize = sizeof params;
    params.lpszText = MAKEINTRESOURCEW(12);  // a resource number: not loaded
    params.lpszCaption = L"Indirect";
    params.dwStyle = MB_OKCANCEL;
    CHECK(MessageBoxIndirectW(&params) == IDOK);
    CHECK(MessageBoxIndirectW(nullptr) == 0);
    CHECK(MessageBeep(MB_ICONERROR) == TRUE);
    REQUIRE(reports.size() == 4);  // the null record and the beep report nothing
    CHECK(reports[0] == "answered a plugin message box without showing it [Licence] \"Register now?\" -> 7");
    CHECK(reports[1] == "answered a plugin message box without showing it [A] \"Caf\xC3\xA9\" -> 1");
    CHECK(reports[2] == "answered a plugin message box without showing it [Ex] \"t\" -> 2");
    CHECK(reports[3] == "answered a plugin message box without showing it [Indirect] \"\" -> 1");

    // A second take-over finds every entry already redirected and leaves it.
    reports.clear();
    // The result counts only entries taken over by this call, hence 0, and the ones left alone are
    // named in a single line.
    CHECK(interceptMessageBoxes([&](const std::string& line) { reports.push_back(line); }) == 0);
    REQUIRE(reports.size() == 1);
    CHECK(reports[0].starts_with("message-box entry points left alone: MessageBoxW MessageBoxA"));
    CHECK(MessageBoxW(nullptr, L"still", L"answered", MB_OK) == IDOK);
}
