#include "web/web_view_setup.h"

#include <unistd.h>

#include <cstdlib>

namespace brenvo {

WebViewEnvironment WebViewSettings(
    bool running_as_root, bool gpu_present,
    const std::function<std::optional<std::string>(std::string_view)>& variable) {
  WebViewEnvironment environment;
  const auto is_set = [&](std::string_view name) {
    const auto value = variable(name);
    return value.has_value() && !value->empty();
  };
  if (running_as_root && !is_set("QTWEBENGINE_DISABLE_SANDBOX")) {
    environment.variables.emplace_back("QTWEBENGINE_DISABLE_SANDBOX", "1");
    environment.notes.emplace_back(
        "以 root 身份运行：网页视图的沙箱无法启用，已设置 QTWEBENGINE_DISABLE_SANDBOX=1 "
        "关闭沙箱。");
  }
  if (!gpu_present) {
    const std::string flags = variable("QTWEBENGINE_CHROMIUM_FLAGS").value_or("");
    if (flags.find("--disable-gpu") == std::string::npos) {
      environment.variables.emplace_back(
          "QTWEBENGINE_CHROMIUM_FLAGS", flags.empty() ? "--disable-gpu" : flags + " --disable-gpu");
    }
  }
  return environment;
}

bool GpuPresent(const std::filesystem::path& devices) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(devices, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("renderD") && ::access(it->path().c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

void PrepareWebViewEnvironment(std::ostream& errors) {
  const WebViewEnvironment environment =
      WebViewSettings(::geteuid() == 0, GpuPresent(), [](std::string_view name) {
        const char* value = std::getenv(std::string(name).c_str());
        return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
      });
  for (const auto& [name, value] : environment.variables) ::setenv(name.c_str(), value.c_str(), 1);
  for (const std::string& note : environment.notes) errors << note << '\n';
}

}  // namespace brenvo
