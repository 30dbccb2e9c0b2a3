#include "settings/program_home.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "core/file_io.h"

namespace brenvo {
namespace {

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

bool IsWritableDirectory(const std::filesystem::path& dir) {
  std::error_code error;
  return !dir.empty() && std::filesystem::is_directory(dir, error) &&
         ::access(dir.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::filesystem::path> Prepared(std::filesystem::path dir) {
  std::error_code error;
  dir = std::filesystem::absolute(dir, error);
  if (error) return std::nullopt;
  std::filesystem::create_directories(dir, error);
  if (!std::filesystem::is_directory(dir, error)) return std::nullopt;
  return dir.lexically_normal();
}

}  // namespace

std::string HomeEnvironmentVariable(std::string_view program) {
  std::string name;
  for (char c : program) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name + "_HOME";
}

std::optional<std::string> HomeArgument(int argc, const char* const* argv) {
  constexpr std::string_view kOption = "--home";
  std::optional<std::string> home;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kOption && i + 1 < argc) {
      home = argv[++i];
    } else if (arg.size() > kOption.size() && arg.substr(0, kOption.size()) == kOption &&
               arg[kOption.size()] == '=') {
      home = std::string(arg.substr(kOption.size() + 1));
    }
  }
  if (home && home->empty()) return std::nullopt;
  return home;
}

HomeSources HomeSourcesOfProcess(std::string_view program, int argc, const char* const* argv) {
  HomeSources sources;
  sources.home_argument = HomeArgument(argc, argv);
  sources.home_environment = Environment(HomeEnvironmentVariable(program).c_str());
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) sources.executable_dir = exe.parent_path();
  sources.xdg_data_home = Environment("XDG_DATA_HOME");
  sources.user_home = Environment("HOME");
  return sources;
}

std::optional<std::filesystem::path> ResolveProgramHome(std::string_view program,
                                                        const HomeSources& sources) {
  if (sources.home_argument) return Prepared(PathFromUtf8(*sources.home_argument));
  if (sources.home_environment) return Prepared(PathFromUtf8(*sources.home_environment));
  if (IsWritableDirectory(sources.executable_dir)) return sources.executable_dir;
  std::filesystem::path data_home;
  // The XDG rules ignore a relative $XDG_DATA_HOME.
  if (sources.xdg_data_home && PathFromUtf8(*sources.xdg_data_home).is_absolute()) {
    data_home = PathFromUtf8(*sources.xdg_data_home);
  } else if (sources.user_home) {
    data_home = PathFromUtf8(*sources.user_home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return Prepared(data_home / PathFromUtf8(program));
}

}  // namespace brenvo
