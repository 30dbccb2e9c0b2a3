#ifndef BRENVO_SETTINGS_PROGRAM_HOME_H_
#define BRENVO_SETTINGS_PROGRAM_HOME_H_

// The program's home ("run directory"): where its settings file and its data live. A
// portable install keeps them beside the executable; an install into a read-only place
// keeps them under the user's data directory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// Everything the choice of home depends on, gathered apart so that tests can set it.
struct HomeSources {
  std::optional<std::string> home_argument;     // --home DIR
  std::optional<std::string> home_environment;  // VARIMOND_HOME, REXOLO_HOME, MUTACOD_HOME
  std::filesystem::path executable_dir;
  std::optional<std::string> xdg_data_home;  // $XDG_DATA_HOME
  std::optional<std::string> user_home;      // $HOME
};

// "VARIMOND_HOME" for "Varimond".
std::string HomeEnvironmentVariable(std::string_view program);

// The value of "--home DIR" or "--home=DIR" among the arguments (the last one given).
std::optional<std::string> HomeArgument(int argc, const char* const* argv);

// Gathers the sources from this process: its arguments, environment and executable.
HomeSources HomeSourcesOfProcess(std::string_view program, int argc, const char* const* argv);

// The home: --home, else the environment variable, else the executable's directory when it
// is writable, else $XDG_DATA_HOME/<program> (default ~/.local/share/<program>). Relative
// paths are taken from the current directory. The chosen directory is created when missing.
// Nothing when it cannot be created.
std::optional<std::filesystem::path> ResolveProgramHome(std::string_view program,
                                                        const HomeSources& sources);

}  // namespace brenvo

#endif  // BRENVO_SETTINGS_PROGRAM_HOME_H_
