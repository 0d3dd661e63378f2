// What a scan looks at and what it remembers: a wrong walk probes folders
// inside VST3 bundles or misses upper-case files; a wrong cache key serves an
// old answer for a plug-in that was replaced.
#include "scan_cache.hpp"
#include "scan_discovery.hpp"

#include "cli_error.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

using namespace ostrevane;
using namespace ostrevane::cli;
namespace fs = std::filesystem;

namespace {

// Must be created inside a running test, because its name comes from the current test. Test name
// and process id together keep parallel runs apart.
struct Scratch {
    fs::path root = fs::temp_directory_path() /
                    ("ostrevane_scan_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                     "_" + std::to_string(::getpid()));
    Scratch() {
        // Clears what a run that ended early may have left under the same name, as stray files
        // would change what a scan finds.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // Runs also when a failed ASSERT leaves the test early.
    ~Scratch() { fs::remove_all(root); }
    // Creates the missing parent folders and closes the file before it returns, so the content is
    // on disk when the caller goes on.
    fs::path file(const fs::path& relative, const std::string& content = "x") const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << content;
        return root / relative;
    }
};

}  // namespace

TEST(CliScanDiscovery, FindsPluginFilesAndBundlesButNotInsideBundles) {
    Scratch s;
    s.file("a/Gain.dll");
    s.file("a/b/Synth.CLAP");
    s.file("a/b/c/Upper.DLL");
    s.file("a/readme.txt");
    s.file("a/Delay.vst3/Contents/x86_64-win/Delay.vst3");
    s.file("a/Delay.vst3/Contents/Resources/helper.dll");  // inside the bundle: not a plug-in of its own
    s.file("single/Module.vst3");                           // a single-file VST3 module
    const auto found = findPlugins({s.root}).plugins;
    const std::vector<fs::path> expected{s.root / "a/Delay.vst3", s.root / "a/Gain.dll", s.root / "a/b/Synth.CLAP",
                                         s.root / "a/b/c/Upper.DLL", s.root / "single/Module.vst3"};
    // The order is compared too: paths are sorted with upper case before lower case, so a/Gain.dll
    // comes before a/b. The bundle stands for itself; the module of the same name inside it is not
    // listed.
    EXPECT_EQ(found, expected);
}

TEST(CliScanDiscovery, RootsMayBePluginsAndAreListedOnce) {
    Scratch s;
    s.file("Delay.vst3/Contents/x86_64-win/Delay.vst3");
    const fs::path gain = s.file("Gain.dll");
    // A bundle named with a trailing slash, a plug-in file, and the folder
    // holding both: each plug-in once.
    const auto found = findPlugins({(s.root / "Delay.vst3").string() + "/", gain, s.root}).plugins;
    // The slash given with the bundle is gone from the result; otherwise the same bundle, found
    // again through the root folder, would look like a second plug-in.
    EXPECT_EQ(found, (std::vector<fs::path>{s.root / "Delay.vst3", gain}));
}

// Once a dangling link (an unmounted drive) and an unreadable folder were
// passed over without a word; linked folders were not searched at all.
TEST(CliScanDiscovery, FollowsLinkedFoldersOnceAndSaysWhatItCouldNotSearch) {
    Scratch s;
    s.file("real/Gain.dll");
    // Makes Gain.dll reachable by two paths, of which only one may be listed.
    fs::create_directory_symlink(s.root / "real", s.root / "linked");
    fs::create_directory_symlink(s.root, s.root / "real" / "loop");  // back up the tree: no endless walk
    fs::create_symlink("/nonexistent/ostrevane/Synth.dll", s.root / "Synth.dll");
    fs::create_directory(s.root / "locked");
    s.file("locked/Hidden.dll");
    // Locked only now, because Hidden.dll could not be written into the folder afterwards.
    fs::permissions(s.root / "locked", fs::perms::none);
    // root reads any folder whatever its permissions.
    const bool canLock = ::geteuid() != 0;

    const PluginSearch all = findPlugins({s.root});
    // Unlocked before the first check: a failed ASSERT leaves the test, and the destructor of
    // Scratch must then be able to empty this folder.
    fs::permissions(s.root / "locked", fs::perms::owner_all);
    const auto gains = std::count_if(all.plugins.begin(), all.plugins.end(),
                                     [](const fs::path& p) { return p.filename() == "Gain.dll"; });
    EXPECT_EQ(gains, 1) << "each real folder once";
    // Without root rights only Gain.dll is found. Root can read the locked folder, so Hidden.dll
    // is found as well and only the dangling link is reported as skipped.
    EXPECT_EQ(all.plugins.size(), canLock ? 1u : 2u);
    // Has to be an ASSERT, since front() and back() below need a list that is not empty.
    ASSERT_EQ(all.skipped.size(), canLock ? 2u : 1u);
    EXPECT_NE(all.skipped.front().find("Synth.dll is a symbolic link to /nonexistent/ostrevane/Synth.dll, which does "
                                       "not exist"),
              std::string::npos)
        << all.skipped.front();
    if (canLock) EXPECT_NE(all.skipped.back().find("cannot read the folder " + (s.root / "locked").string()),
                           std::string::npos) << all.skipped.back();
}

TEST(CliScanDiscovery, AMissingRootIsAnError) {
    // A root the user named must exist. This differs from trouble below a root, which is reported
    // in `skipped` while the search goes on.
    EXPECT_THROW(findPlugins({"/nonexistent/ostrevane/plugins"}), CliError);
}

TEST(CliScanCache, AnswersOnlyForTheSamePathSizeAndTime) {
    Scratch s;
    // The folder "cache" does not exist yet, so save() has to create it.
    const fs::path cacheFile = s.root / "cache" / "scan.json";
    const FileStamp stamp{1234, 987654321};
    {
        // The writing cache lives only in this block, so the answers below can come only from the
        // file.
        ScanCache cache(cacheFile);
        cache.store("/p/Synth.dll", stamp, {ProbeClass::instrument, PluginFormat::vst2, BridgeArch::x86_64});
        cache.store("/p/Old.dll", stamp, {ProbeClass::cannotRun32Bit, PluginFormat::vst2, BridgeArch::i386});
        // No architecture is known here; the entry must come back with that gap and not with a
        // default value.
        cache.store("/p/Bundle.vst3", stamp, {ProbeClass::unusable, PluginFormat::vst3, std::nullopt});
        cache.save();
    }
    const ScanCache cache(cacheFile);
    const auto synth = cache.find("/p/Synth.dll", stamp);
    ASSERT_TRUE(synth);
    EXPECT_EQ(synth->probeClass, ProbeClass::instrument);
    EXPECT_EQ(synth->arch, BridgeArch::x86_64);
    EXPECT_EQ(cache.find("/p/Old.dll", stamp)->arch, BridgeArch::i386);
    EXPECT_EQ(cache.find("/p/Bundle.vst3", stamp)->arch, std::nullopt);
    EXPECT_EQ(cache.find("/p/Bundle.vst3", stamp)->format, PluginFormat::vst3);
    // Size and time are each changed by one alone, to show that either is enough to drop the
    // answer.
    EXPECT_FALSE(cache.find("/p/Synth.dll", FileStamp{1235, 987654321}));  // size changed
    EXPECT_FALSE(cache.find("/p/Synth.dll", FileStamp{1234, 987654322}));  // rewritten
    EXPECT_FALSE(cache.find("/q/Synth.dll", stamp));
}

TEST(CliScanCache, ADamagedFileIsAnEmptyCache) {
    Scratch s;
    // In turn: no content, cut-off JSON, the wrong top-level type, an unknown version, and an
    // entry with an unknown class. None of them may throw, because a scan can always be done again
    // without its cache.
    for (const char* content : {"", "{", "[1,2]", R"({"version": 99, "plugins": {}})",
                                R"({"version": 1, "plugins": {"/p/a.dll": {"class": "odd", "format": "VST2"}}})"}) {
        const fs::path file = s.file("scan.json", content);
        EXPECT_FALSE(ScanCache(file).find("/p/a.dll", FileStamp{})) << content;
    }
}

TEST(CliScanCache, AVst3BundleIsStampedByItsModule) {
    Scratch s;
    // Seven bytes of content, so that the size below can be recognised as the module's and not the
    // folder's.
    s.file("Delay.vst3/Contents/x86_64-win/Delay.vst3", "1234567");
    const auto stamp = stampOf(s.root / "Delay.vst3");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 7u);
    EXPECT_FALSE(stampOf(s.root / "missing.dll"));
    fs::create_directories(s.root / "Empty.vst3" / "Contents");
    // A bundle without a module still gets a stamp, unlike a path that does not exist, so its
    // result can be cached too.
    EXPECT_TRUE(stampOf(s.root / "Empty.vst3"));
}
