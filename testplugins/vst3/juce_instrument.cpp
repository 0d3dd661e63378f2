// An instrument as JUCE builds one: no audio input bus, a stereo output and
// an event input; no editor, so createView returns null; parameter ids hashed
// from their names; a read-only output meter that shares its name with an
// automatable parameter; and, for its MIDI mapping, one parameter per MIDI
// channel and controller ("MIDI CC c|n", 16 x 128 of them) that is neither
// automatable nor meant to be shown. Renders silence.
#include "fixture.hpp"

namespace {

using namespace ostrevane::vst3;

constexpr ParamID kMidiControllerIds = 0x10000000;
constexpr int kMidiChannels = 16;
constexpr int kControllers = 128;

std::u16string midiControllerTitle(int channel, int controller) {
    const std::string ascii = "MIDI CC " + std::to_string(channel) + "|" + std::to_string(controller);
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

const fixture::Description& fixture::description() {
    static std::vector<std::u16string> titles;
    static const Description d = [] {
        Description d;
        d.journal = "juce_instrument";
        d.className = "Juce Instrument";
        d.subCategories = "Instrument|Synth";
        d.inputs = {};
        d.eventInputs = 1;
        d.params = {{109641799, u"Arpeggiator Speed", 0.25},
                    {2, u"Level", 0.8},
                    {3, u"Level", 0.0, kIsReadOnly}};
        titles.reserve(kMidiChannels * kControllers);
        for (int channel = 0; channel < kMidiChannels; ++channel) {
            for (int controller = 0; controller < kControllers; ++controller) {
                titles.push_back(midiControllerTitle(channel, controller));
                d.params.push_back({kMidiControllerIds + static_cast<ParamID>(titles.size() - 1), titles.back().c_str(),
                                    0.0, 0});
            }
        }
        return d;
    }();
    return d;
}
