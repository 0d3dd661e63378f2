// Vertical blanks for toolkits that repaint on them. JUCE 7 holds every
// repaint of an editor until a thread of its own returns from
// IDXGIOutput::WaitForVBlank; Wine 8's DXGI answers that call with E_NOTIMPL
// at once, so such an editor changes its picture only when the system makes
// it repaint (an expose). Where the wait fails, Wine's output implementation
// gets one that sleeps until the display's next refresh and succeeds.
//
// Looking needs a DXGI factory, which takes Wine a second or two to make: it
// is done once per process, and only when the plug-ins use DXGI. It runs on
// the command thread: made on a thread of its own while the editor's toolkit
// made its factory, Wine at times never painted the editor.
#pragma once

namespace ostrevane {

// Command thread, after an editor has opened. When dxgi.dll is loaded (a
// plug-in uses it) and the wait has not been looked at yet, looks, replaces
// it if it fails, and says so in the log.
void ensureVBlankWait();

}  // namespace ostrevane
