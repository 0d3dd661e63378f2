// OSTREVANE_VST2_TRACE: when its first character is '1', every host-callback
// call and the first ten blocks (later only blocks with MIDI) are logged.
#pragma once

namespace ostrevane {

// Any thread. Reads the environment once per process; later calls take no lock
// and allocate nothing, so the audio thread may ask on every block.
bool vst2TraceEnabled();

}  // namespace ostrevane
