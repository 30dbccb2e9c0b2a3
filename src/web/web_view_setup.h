#ifndef BRENVO_WEB_WEB_VIEW_SETUP_H_
#define BRENVO_WEB_WEB_VIEW_SETUP_H_

// What the embedded web view (Qt WebEngine) needs from the environment before the program's
// application object exists: its sandbox cannot run for root, and without a GPU its
// hardware drawing blackens the window around it. The program sets both itself, so that a
// user who starts it as root or on a machine without a GPU does not lose the window at the
// first web view.

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brenvo {

struct WebViewEnvironment {
  std::vector<std::pair<std::string, std::string>> variables;  // to set, in order
  std::vector<std::string> notes;                              // lines for standard error
};

// The variables to set: QTWEBENGINE_DISABLE_SANDBOX=1 for root (with a note) unless the
// variable is set already; without a GPU, "--disable-gpu" added to QTWEBENGINE_CHROMIUM_FLAGS
// (unless it is there), so that the page is drawn in software.
// `variable` reads the environment (nothing when a variable is not set).
WebViewEnvironment WebViewSettings(
    bool running_as_root, bool gpu_present,
    const std::function<std::optional<std::string>(std::string_view)>& variable);

// Whether a GPU render node is there to use (/dev/dri/renderD*, readable and writable).
bool GpuPresent(const std::filesystem::path& devices = "/dev/dri");

// Applies WebViewSettings to this process (call before the application object exists) and
// writes its notes to `errors`.
void PrepareWebViewEnvironment(std::ostream& errors);

}  // namespace brenvo

#endif  // BRENVO_WEB_WEB_VIEW_SETUP_H_
