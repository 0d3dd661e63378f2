// VST3 and CLAP editors shown by the bridge and embedded by libostrevane into
// a window of the test's own Xvfb: what the host sees (X11 window, size,
// pixels), how resizing and closing travel, and how editors that refuse to
// open are given up while their plug-ins go on.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "clap_support.hpp"
#include "editor_support.hpp"
#include "vst3_support.hpp"

namespace {

using namespace std::chrono_literals;
using e2e::Rgb;
using ostrevane::EditorSize;
using vst2e2e::acquire;

constexpr char kClapEditor[] = "ostrevane.fixture.editor-solid-colour";
constexpr char kClapParentRefused[] = "ostrevane.fixture.editor-parent-refused";
constexpr char kClapCreateFails[] = "ostrevane.fixture.editor-create-fails";
constexpr char kClapZeroAfterShow[] = "ostrevane.fixture.editor-zero-after-show";

using e2e::keepParentSize;
using e2e::kPaintWait;

bool showsRectangle(e2e::TestWindow& window, Rgb colour, EditorSize size) {
    return e2e::showsRectangle(window, colour, size.width, size.height);
}

// ---- the well-behaved editors of both kinds --------------------------------

struct EditorCase {
    const char* kind;
    std::function<ostrevane::InstanceConfig(std::uint32_t id)> config;
    Rgb colour;
    EditorSize size;   // before any click
    EditorSize grown;  // asked for on a click
};

const EditorCase kEditorCases[] = {
    // A toolkit-style view: confirms its size from inside attached and resizes
    // from a thread of its own.
    {"Vst3", [](std::uint32_t id) { return vst3e2e::bundleConfig(id, "editor_solid_colour"); },
     {0x1E, 0x90, 0xFF}, {360, 240}, {480, 300}},
    {"Clap", [](std::uint32_t id) { return clape2e::clapConfig(id, "editor", kClapEditor); },
     {0xDA, 0xA5, 0x20}, {340, 220}, {460, 280}},
};

// Test names show the kind rather than the bytes of the case.
void PrintTo(const EditorCase& c, std::ostream* out) { *out << c.kind; }

class ForeignEditor : public e2e::WindowedBridgeTest, public ::testing::WithParamInterface<EditorCase> {
protected:
    std::unique_ptr<ostrevane::Instance> load(std::uint32_t id) { return bridge.load(GetParam().config(id)); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, ForeignEditor, ::testing::ValuesIn(kEditorCases),
                         [](const auto& info) { return std::string(info.param.kind); });

// SHOW publishes a real X11 window and the size, and once the library has
// embedded it the editor's own pixels fill exactly its size.
TEST_P(ForeignEditor, EmbeddedEditorShowsItsColourAtItsSize) {
    const EditorCase& c = GetParam();
    auto instance = load(1);
    EXPECT_EQ(acquire(instance->header().editorAvailability), ostrevane::protocol::kEditorAvailable);
    const auto mark = bridge.log().size();
    auto& editor = instance->showEditor(host.id(), keepParentSize());

    EXPECT_NE(editor.x11Window(), 0u);
    EXPECT_EQ(acquire(instance->header().x11Window), editor.x11Window());
    EXPECT_EQ(editor.size(), c.size);
    EXPECT_TRUE(logged(mark, "SHOW id=1 ok " + std::to_string(c.size.width) + "x" + std::to_string(c.size.height)));
    EXPECT_TRUE(host.waitFor([&](auto& w) { return showsRectangle(w, c.colour, c.size); }, kPaintWait))
        << "corner " << e2e::describe(host.pixel(0, 0)) << ", far corner "
        << e2e::describe(host.pixel(c.size.width - 1, c.size.height - 1));
    EXPECT_EQ(host.sizeOf(editor.x11Window()), (std::pair{c.size.width, c.size.height}));
}

// A click makes the plug-in ask for a bigger editor: the size is published,
// Wine's window takes it, and the library resizes the host window to follow.
TEST_P(ForeignEditor, ResizeRequestIsPublishedAppliedAndFollowed) {
    const EditorCase& c = GetParam();
    auto instance = load(1);
    auto& editor = instance->showEditor(host.id());
    ASSERT_TRUE(host.waitFor([&](auto& w) { return w.pixel(c.size.width / 2, c.size.height / 2) == c.colour; },
                             kPaintWait));
    EXPECT_EQ(host.sizeOf(host.id()), (std::pair{c.size.width, c.size.height}));

    clickEditor();
    std::optional<EditorSize> resized;
    ASSERT_TRUE(e2e::waitUntil([&] { return (resized = editor.followResize()).has_value(); }, 10s));
    EXPECT_EQ(*resized, c.grown);
    EXPECT_EQ(editor.size(), c.grown);
    const std::pair grown{c.grown.width, c.grown.height};
    EXPECT_EQ(host.sizeOf(host.id()), grown);
    EXPECT_TRUE(e2e::waitUntil([&] { return host.sizeOf(editor.x11Window()) == grown; }, 10s));
    EXPECT_TRUE(host.waitFor([&](auto& w) { return w.pixel(c.grown.width - 1, c.grown.height - 1) == c.colour; },
                             kPaintWait));
    const auto mark = bridge.log().size();
    bridge.send("SHOW 1 " + std::to_string(host.id()));
    EXPECT_TRUE(logged(mark, "SHOW id=1 ok " + std::to_string(c.grown.width) + "x" + std::to_string(c.grown.height)));
}

// HIDE takes the X11 window away; the next SHOW opens the editor anew in a
// new window.
TEST_P(ForeignEditor, HideThenShowGivesANewWindow) {
    const EditorCase& c = GetParam();
    auto instance = load(1);
    const std::uint32_t first = instance->showEditor(host.id()).x11Window();

    const auto mark = bridge.log().size();
    instance->hideEditor();
    ASSERT_TRUE(logged(mark, "HIDE id=1"));
    EXPECT_EQ(acquire(instance->header().x11Window), 0u);
    EXPECT_TRUE(logged(mark, "keyboard hook removed (no editors open)"));
    EXPECT_FALSE(host.exists(first));

    const std::uint32_t second = instance->showEditor(host.id()).x11Window();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_TRUE(host.waitFor([&](auto& w) { return w.pixel(c.size.width / 2, c.size.height / 2) == c.colour; },
                             kPaintWait));
}

// ---- closing and refusing, kind by kind ------------------------------------

using ClosingEditor = e2e::WindowedBridgeTest;

// The view is taken off the window, its frame taken back and the view released,
// in that order; the next SHOW asks the controller for a new view.
TEST_F(ClosingEditor, Vst3ViewIsRemovedThenReleasedAndMadeAnew) {
    auto instance = bridge.load(vst3e2e::bundleConfig(1, "editor_solid_colour"));
    instance->showEditor(host.id());
    const auto mark = bridge.log().size();
    instance->hideEditor();
    ASSERT_TRUE(logged(mark, "HIDE id=1"));
    // The first view was made and released while loading, to learn that there is an editor.
    EXPECT_EQ(vst3e2e::journalLines(bridge, "editor_solid_colour", "view "),
              (std::vector<std::string>{"view released", "view setFrame", "view attached", "view removed",
                                        "view setFrame null", "view released"}));
    instance->showEditor(host.id());
    EXPECT_EQ(vst3e2e::journalLines(bridge, "editor_solid_colour", "createView ").size(), 3u);
}

// Counts the CLAP editor fixture reports on its outputs: gui creations on
// channel 0, destructions on channel 1.
std::pair<float, float> guiCounts(ostrevane::Instance& instance) {
    const auto out = vst2e2e::run(instance, vst2e2e::Block(16));
    return {out[0][0], out[1][0]};
}

// HIDE hides and destroys the gui; the next SHOW creates it again.
TEST_F(ClosingEditor, ClapGuiIsDestroyedOnHideAndCreatedAgainOnShow) {
    auto instance = bridge.load(clape2e::clapConfig(1, "editor", kClapEditor));
    instance->showEditor(host.id());
    EXPECT_EQ(guiCounts(*instance), (std::pair{1.0f, 0.0f}));
    instance->hideEditor();
    ASSERT_TRUE(e2e::waitUntil([&] { return guiCounts(*instance) == std::pair{1.0f, 1.0f}; }, 10s));
    instance->showEditor(host.id());
    EXPECT_EQ(guiCounts(*instance), (std::pair{2.0f, 1.0f}));
}

// A VST3 view may answer kResultFalse from attached. When its window is up all
// the same it is kept, as hosts do; when it is not, the view is given up and
// the plug-in goes on.
struct AttachedSaysNoCase {
    const char* fixture;
    bool kept;
    const char* message;
};

TEST_F(ClosingEditor, Vst3ViewThatSaysNoFromAttached) {
    const AttachedSaysNoCase cases[] = {
        {"editor_attached_false_window", true,
         "vst3 editor: attached() said no (0x1) but its window is up: kept, as JUCE hosts do"},
        {"editor_attached_false", false, "vst3 editor: attached() failed, result 0x1"},
    };
    std::uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto instance = bridge.load(vst3e2e::bundleConfig(++id, c.fixture));
        const std::string tag = "SHOW id=" + std::to_string(id);
        const auto mark = bridge.log().size();
        if (c.kept) {
            auto& editor = instance->showEditor(host.id(), keepParentSize());
            EXPECT_EQ(editor.size(), (EditorSize{200, 150}));
            EXPECT_TRUE(logged(mark, tag + " ok 200x150"));
            EXPECT_TRUE(host.waitFor([](auto& w) { return showsRectangle(w, {0xB2, 0x22, 0x22}, {200, 150}); },
                                     kPaintWait));
            instance->hideEditor();
        } else {
            EXPECT_THROW(instance->showEditor(host.id()), ostrevane::Error);
            EXPECT_TRUE(logged(mark, tag + " failed"));
            EXPECT_EQ(acquire(instance->header().x11Window), 0u);
            // The first view was made and released while loading.
            EXPECT_EQ(vst3e2e::journalLines(bridge, c.fixture, "view "),
                      (std::vector<std::string>{"view released", "view setFrame", "view attached",
                                                "view setFrame null", "view released"}));
            EXPECT_THROW(instance->showEditor(host.id()), ostrevane::Error);
            EXPECT_EQ(vst3e2e::journalLines(bridge, c.fixture, "createView ").size(), 3u);
        }
        EXPECT_TRUE(logged(mark, c.message));
        const auto out = vst2e2e::run(*instance, vst2e2e::Block(64, {vst2e2e::constant(64, 0.25f),
                                                                      vst2e2e::constant(64, 0.5f)}));
        EXPECT_EQ(out[0], vst2e2e::constant(64, 0.25f));
        EXPECT_FALSE(instance->faulted());
    }
}

// A CLAP gui that refuses its parent is destroyed and the show fails; the
// plug-in stays, and the next SHOW starts again from creation.
TEST_F(ClosingEditor, ClapGuiRefusingItsParentIsDestroyedAndThePluginKept) {
    auto instance = bridge.load(clape2e::clapConfig(1, "editor", kClapParentRefused));
    for (float attempt : {1.0f, 2.0f}) {
        SCOPED_TRACE(attempt);
        const auto mark = bridge.log().size();
        EXPECT_THROW(instance->showEditor(host.id()), ostrevane::Error);
        EXPECT_TRUE(logged(mark, "clap editor: set_parent failed"));
        EXPECT_TRUE(logged(mark, "SHOW id=1 failed"));
        EXPECT_EQ(acquire(instance->header().x11Window), 0u);
        EXPECT_EQ(guiCounts(*instance), (std::pair{attempt, attempt}));
    }
    EXPECT_FALSE(instance->faulted());
    EXPECT_EQ(instance->editor(), nullptr);
}

// Views that cannot tell their size. One whose getSize always fails gets a
// window of 100 x 100 and the host is told 0 x 0, the size nobody knows; one
// that measures 0 x 0 once attached keeps the size it gave before.
TEST_F(ClosingEditor, Vst3ViewsThatCannotTellTheirSize) {
    struct Case {
        const char* fixture;
        const char* sizeBefore;
        EditorSize published;
        EditorSize window;
        Rgb colour;
    };
    const Case cases[] = {
        {"editor_size_fails", "vst3 editor: size before attaching 0x0", {0, 0}, {100, 100}, {0x6A, 0x5A, 0xCD}},
        {"editor_size_zero_attached", "vst3 editor: size before attaching 200x150", {200, 150}, {200, 150},
         {0x2F, 0x4F, 0x4F}},
    };
    std::uint32_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto instance = bridge.load(vst3e2e::bundleConfig(++id, c.fixture));
        const auto mark = bridge.log().size();
        auto& editor = instance->showEditor(host.id(), keepParentSize());
        EXPECT_EQ(editor.size(), c.published);
        EXPECT_TRUE(logged(mark, c.sizeBefore));
        EXPECT_TRUE(logged(mark, "SHOW id=" + std::to_string(id) + " ok " + std::to_string(c.published.width) + "x" +
                                     std::to_string(c.published.height)));
        EXPECT_TRUE(host.waitFor([&](auto& w) { return showsRectangle(w, c.colour, c.window); }, kPaintWait));
        instance->hideEditor();
    }
}

// A CLAP gui that measures 0 x 0 once shown keeps the size it gave before.
// One whose creation fails is never shown, and a HIDE for it calls nothing of
// the gui: destroying a gui that was never created crashes real plug-ins.
TEST_F(ClosingEditor, ClapGuisThatMeasureNothingOrFailToBeCreated) {
    auto zero = bridge.load(clape2e::clapConfig(1, "editor", kClapZeroAfterShow));
    auto& editor = zero->showEditor(host.id(), keepParentSize());
    EXPECT_EQ(editor.size(), (EditorSize{340, 220}));
    EXPECT_TRUE(host.waitFor([](auto& w) { return showsRectangle(w, {0xDA, 0xA5, 0x20}, {340, 220}); }, kPaintWait));
    zero->hideEditor();

    auto failing = bridge.load(clape2e::clapConfig(2, "editor", kClapCreateFails));
    const auto mark = bridge.log().size();
    EXPECT_THROW(failing->showEditor(host.id()), ostrevane::Error);
    EXPECT_TRUE(logged(mark, "clap editor: create failed"));
    EXPECT_TRUE(logged(mark, "SHOW id=2 failed"));
    bridge.send("HIDE 2");
    EXPECT_TRUE(logged(mark, "HIDE id=2"));
    EXPECT_EQ(guiCounts(*failing), (std::pair{1.0f, 0.0f}));
    EXPECT_FALSE(failing->faulted());
}

// ---- all three kinds --------------------------------------------------------

// The host window number must be non-zero in its low 32 bits; the bridge opens
// no editor for one that is not, whatever the plug-in kind.
TEST_F(ClosingEditor, ShowWithoutAHostWindowFailsForEveryKind) {
    struct Case {
        ostrevane::InstanceConfig config;
        const char* message;
    };
    const Case cases[] = {
        {vst2e2e::config(1, "editor_solid_colour"), "showEditor: no plugin / no window"},
        {vst3e2e::bundleConfig(2, "editor_solid_colour"), "showEditor: no window"},
        {clape2e::clapConfig(3, "editor", kClapEditor), "showEditor: no window"},
    };
    std::vector<std::unique_ptr<ostrevane::Instance>> instances;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config.pluginPath);
        instances.push_back(bridge.load(c.config));
        ostrevane::Instance& instance = *instances.back();
        const std::string id = std::to_string(c.config.id);
        for (const char* window : {"0", "4294967296"}) {
            SCOPED_TRACE(window);
            const auto mark = bridge.log().size();
            bridge.send("SHOW " + id + " " + window);
            EXPECT_TRUE(logged(mark, "SHOW id=" + id + " failed"));
            EXPECT_TRUE(logged(mark, c.message));
            EXPECT_EQ(acquire(instance.header().x11Window), 0u);
        }
        EXPECT_THROW(instance.showEditor(0), ostrevane::Error);
    }
    // Nothing of the editors was even prepared: the one view is the load's.
    EXPECT_EQ(vst3e2e::journalLines(bridge, "editor_solid_colour", "createView").size(), 1u);
    EXPECT_EQ(guiCounts(*instances[2]).first, 0.0f);
}

}  // namespace
