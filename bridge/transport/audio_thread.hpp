// The audio thread of one running instance: waits on the request word, serves
// the block ring in sequence order and skips blocks the host dropped.
#pragma once

namespace ostrevane {

struct InstanceRuntime;

// The thread function. Returns when `running` is false or after a crash in
// block processing (which it reports and marks in the shared block).
void runAudioThread(InstanceRuntime& runtime);

}  // namespace ostrevane
