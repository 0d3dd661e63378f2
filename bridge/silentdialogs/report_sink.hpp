// Where the silencing code tells what it did instead of showing a window.
#pragma once

#include <functional>
#include <string>

namespace ostrevane::silentdialogs {

// Called from any thread (message boxes are answered on the plug-in's
// thread, dialogs on the watcher thread). Empty: nothing is reported.
using ReportSink = std::function<void(const std::string&)>;

}  // namespace ostrevane::silentdialogs
