/*
 * Runs one generation from the command line. Arguments are parsed into value options, switches and
 * a repeatable element-library list, checked, and used to resolve the program home. Panel settings
 * and switches come from the saved settings file unless "--settings default" is given, and
 * command-line values then overwrite them. The template and element libraries are looked up by
 * name and opened. A GenerationRun then executes with a StreamObserver on err, and SIGINT is
 * routed to that run through a global pointer for exactly the span of Run. The status line goes to
 * out, and the run's end kind and failed writes choose the exit status.
 */
#include "generation/generate_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "composition/element.h"
#include "generation/generation_run.h"
#include "composition/unresolved_references.h"
#include "core/file_io.h"
#include "core/number_text.h"
#include "library/library_record_list.h"
#include "library/library_store.h"
#include "library/library_stores.h"
#include "settings/program_home.h"
#include "settings/settings_store.h"

namespace brenvo {
namespace {

// Prints progress at most once a second, messages as they come.
class StreamObserver : public RunObserver {
 public:
  explicit StreamObserver(std::ostream& err) : err_(err) {}
  void Message(std::string_view text) override { err_ << "varimond generate: " << text << "\n"; }
  void CompletedPath(std::string_view path) override { err_ << "路径：" << path << "\n"; }
  // The first report is always printed. A later one is dropped when less than a second has passed
  // since the last printed one, and this also applies to the reports the run forces at the end of
  // each pass.
  void Progress(const RunProgress& progress) override {
    const auto now = std::chrono::steady_clock::now();
    if (printed_ && now - last_ < std::chrono::seconds(1)) return;
    printed_ = true;
    last_ = now;
    err_ << progress.loop_text << "  " << progress.count_text << "\n";
  }
  void Unresolved(const std::vector<std::string>& names) override {
    err_ << UnresolvedReferencesText(names) << "\n";
  }

 private:
  std::ostream& err_;
  bool printed_ = false;
  std::chrono::steady_clock::time_point last_;
};

// This is the run the SIGINT handler stops. It is stored just before the handler is installed and
// cleared only after the previous handler is back, so while it is null an interrupt reaching this
// handler does nothing.
std::atomic<GenerationRun*> g_interruptible{nullptr};

// The handler only requests a stop. The run itself notices it at its own checks and ends there.
extern "C" void StopOnInterrupt(int) {
  if (GenerationRun* run = g_interruptible.load()) run->RequestStop();
}

// Value options keep the last occurrence of each name. A switch is present only when it was given.
// Element libraries keep command-line order, repeats included.
struct Options {
  std::map<std::string, std::string, std::less<>> values;
  std::map<std::string, bool, std::less<>> flags;
  std::vector<std::string> element_libraries;
};

constexpr std::string_view kValueOptions[] = {"--home",           "--template-library",
                                              "--template",       "--element-library",
                                              "--target",         "--path",
                                              "--extension",      "--count",
                                              "--subdirectories", "--duplicates",
                                              "--start",          "--settings",
                                              "--title",          "--seed"};
constexpr std::string_view kFlagOptions[] = {
    "--nest",    "--same-block",        "--stop-on-exhaustion", "--only-sleeping",
    "--letters", "--remove-first-line", "--clean-symbols"};

// Each argument is matched whole against the known names, starting at argv[0]. For example,
// "--count=5" stores "5" under "--count", while "--nest=1" is an unknown argument because a switch
// never takes a value. A value option without "=" takes the next argument whatever it looks like,
// so "--path --nest" sets the path to "--nest".
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string* error) {
  Options options;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    bool has_value = false;
    // Only arguments starting with "--" are split, and only at the first '='. So "--path=a=b"
    // gives the value "a=b".
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      has_value = true;
    }
    bool known = false;
    for (const std::string_view name : kValueOptions) {
      if (arg != name) continue;
      known = true;
      if (!has_value) {
        if (i + 1 >= argc) {
          *error = arg + " needs a value";
          return std::nullopt;
        }
        value = argv[++i];
      }
      if (arg == "--element-library") {
        options.element_libraries.push_back(value);
      } else {
        options.values[arg] = value;
      }
    }
    for (const std::string_view name : kFlagOptions) {
      if (arg == name && !has_value) {
        known = true;
        options.flags[arg] = true;
      }
    }
    // The error quotes the argument as typed, "=value" part included.
    if (!known) {
      *error = "unknown argument: " + std::string(argv[i]);
      return std::nullopt;
    }
  }
  return options;
}

// Accepts one optional leading minus followed by at least one ASCII digit. "-", "+5", "1.5" and "
// 5" are all rejected. No length or range check is made here.
bool IsNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string GenerateCommandUsage() {
  return "usage: varimond generate --template-library NAME [options]\n"
         "  --home DIR                 program home (else VARIMOND_HOME, else as the program finds "
         "it)\n"
         "  --template-library NAME    templates are drawn from this library\n"
         "  --template NAME            only this template of that library\n"
         "  --element-library NAME     an active element library (repeatable; default: every one)\n"
         "  --settings saved|default   panel values not given here: as saved in Varimond.ini "
         "(default)\n"
         "                             or as the panel starts out\n"
         "  --target directory|file|access|site-group\n"
         "  --path PATH                directory, file, database or site group path (\"*\" = "
         "counter)\n"
         "  --extension EXT            --count N (articles per pass)   --subdirectories N\n"
         "  --duplicates skip|rename|overwrite   --letters   --start N   (site group counter)\n"
         "  --title first-line|random-sentence   --remove-first-line   --clean-symbols\n"
         "  --nest --same-block --stop-on-exhaustion --only-sleeping   (switches; default: as "
         "saved)\n"
         "  --seed N                   a fixed random seed (default: the clock)\n";
}

// This selects the "主界面" section on the store, which stays selected for later reads from the same
// store.
RunSwitches RunSwitchesFromStore(SettingsStore& store) {
  store.SelectSection("主界面");
  RunSwitches switches;
  switches.nest_elements = store.ReadBool("开启元素套用元素", false);
  switches.global_same_block = store.ReadBool("开启全局调用相同块", false);
  switches.stop_on_exhaustion = store.ReadBool("开启任一元素调用完毕全局停止", false);
  // The "only sleeping" switch is read only when stop-on-exhaustion is on. Otherwise it is false
  // whatever the file holds. The key's leading spaces are part of the key.
  switches.only_sleeping_elements = switches.stop_on_exhaustion &&
                                    store.ReadBool("    仅限启用了“调用完毕进入休眠”的元素", false);
  return switches;
}

int RunGenerateCommand(int argc, const char* const* argv, const ValueGenerator& generator,
                       std::ostream& out, std::ostream& err) {
  // Help is looked for before parsing, so "--help" anywhere wins over bad arguments. This includes
  // the case where it sits as the value of another option.
  for (int i = 0; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      out << GenerateCommandUsage();
      return 0;
    }
  }
  std::string error;
  const std::optional<Options> parsed = ParseOptions(argc, argv, &error);
  auto usage = [&](const std::string& why) {
    err << "varimond generate: " << why << "\n" << GenerateCommandUsage();
    return 2;
  };
  if (!parsed) return usage(error);
  const Options& o = *parsed;
  auto value = [&o](std::string_view name) -> std::optional<std::string> {
    const auto it = o.values.find(name);
    return it == o.values.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  auto flag = [&o](std::string_view name) { return o.flags.contains(name); };
  // The numeric checks come before the required-library check. So a run with a bad "--count" and
  // no "--template-library" reports the number first.
  for (const char* numeric : {"--count", "--subdirectories", "--start", "--seed"}) {
    if (const auto v = value(numeric); v && !IsNumber(*v))
      return usage(std::string(numeric) + " needs a number");
  }
  const auto template_library = value("--template-library");
  if (!template_library) return usage("--template-library is required");

  // --home is looked for among the arguments as the program does.
  const std::optional<std::string> home_argument = value("--home");
  // A minimal argument list holding only the "--home" choice is built, so that home resolution
  // sees none of the generate options.
  std::vector<const char*> home_args = {"varimond"};
  if (home_argument) {
    home_args.push_back("--home");
    home_args.push_back(home_argument->c_str());
  }
  const auto home = ResolveProgramHome(
      "Varimond",
      HomeSourcesOfProcess("Varimond", static_cast<int>(home_args.size()), home_args.data()));
  if (!home) {
    err << "varimond generate: no usable home directory\n";
    return 1;
  }

  GenerationRequest request;
  const std::string settings_choice = value("--settings").value_or("saved");
  if (settings_choice != "saved" && settings_choice != "default") {
    return usage("--settings is saved or default");
  }
  if (settings_choice == "saved") {
    // A run must not quietly fall back to the defaults (and write to the default folder)
    // when the saved panel is there but cannot be read.
    const std::filesystem::path settings_path = *home / PathFromUtf8(kVarimondSettingsFile);
    SettingsStore store;
    const bool opened = store.Open(settings_path);
    std::error_code exists_error;
    // When the settings file does not exist, the check is skipped and the settings are read from
    // the store as it opened. A file that reads but is empty also passes.
    if (std::filesystem::exists(settings_path, exists_error)) {
      // The file counts as readable if the store opened it or if its raw bytes can be read. It is
      // refused when it is unreadable, or when it has content but no "生成面板" section.
      const bool readable = opened || ReadFileBytes(settings_path).has_value();
      if (!readable || (!store.Bytes().empty() && !store.HasSection("生成面板"))) {
        err << "varimond generate: the saved generation panel cannot be read from "
            << PathToUtf8(settings_path)
            << (readable ? " (it holds no [生成面板] section)" : " (the file cannot be read)")
            << "; give --settings default to run without it\n";
        return 1;
      }
    }
    request.settings = GenerationSettingsFromStore(store);
    request.switches = RunSwitchesFromStore(store);
  }
  // From here on, each option given on the command line overwrites the saved or default value.
  // Options that were not given leave it as it was.
  GenerationSettings& s = request.settings;
  if (const auto v = value("--target")) {
    static const std::map<std::string, OutputKind, std::less<>> kTargets = {
        {"directory", OutputKind::kDirectory},
        {"file", OutputKind::kSingleFile},
        {"access", OutputKind::kAccess},
        {"site-group", OutputKind::kSiteGroup}};
    const auto it = kTargets.find(*v);
    if (it == kTargets.end()) return usage("unknown target: " + *v);
    s.target = it->second;
  }
  if (const auto v = value("--duplicates")) {
    static const std::map<std::string, DuplicateRule, std::less<>> kRules = {
        {"skip", DuplicateRule::kSkip},
        {"rename", DuplicateRule::kRename},
        {"overwrite", DuplicateRule::kOverwrite}};
    const auto it = kRules.find(*v);
    if (it == kRules.end()) return usage("unknown duplicate rule: " + *v);
    s.duplicates = it->second;
  }
  if (const auto v = value("--title")) {
    if (*v == "first-line") {
      s.title.source = TitleSource::kFirstLine;
    } else if (*v == "random-sentence") {
      s.title.source = TitleSource::kRandomSentence;
    } else {
      return usage("unknown title source: " + *v);
    }
  }
  if (const auto v = value("--path")) s.path = *v;
  if (const auto v = value("--extension")) s.extension = *v;
  // LeadingNumber gets text already accepted by IsNumber.
  if (const auto v = value("--count")) s.upper_limit = LeadingNumber(*v);
  if (const auto v = value("--subdirectories")) {
    s.directory_count = LeadingNumber(*v);
    // Subdirectories are on only for a count above 0. So "--subdirectories 0" or a negative count
    // turns them off.
    s.subdirectories = s.directory_count > 0;
  }
  if (const auto v = value("--start")) s.site_group.start_value = LeadingNumber(*v);
  // Switches can only turn settings on. A setting saved as on cannot be turned off from here.
  // "--only-sleeping" is set even without stop-on-exhaustion, unlike the read from the store.
  if (flag("--letters")) s.site_group.letters = true;
  if (flag("--remove-first-line")) s.title.remove_first_line = true;
  if (flag("--clean-symbols")) s.title.clean_symbols = true;
  if (flag("--nest")) request.switches.nest_elements = true;
  if (flag("--same-block")) request.switches.global_same_block = true;
  if (flag("--stop-on-exhaustion")) request.switches.stop_on_exhaustion = true;
  if (flag("--only-sleeping")) request.switches.only_sleeping_elements = true;
  // A negative seed wraps in the cast. For example, "-1" becomes 2^64 - 1.
  if (const auto v = value("--seed")) request.seed = static_cast<std::uint64_t>(LeadingNumber(*v));
  request.user_home = UserHomeText();

  LibraryStore template_store;
  LibraryStore element_store;
  // A new home gets the same first libraries as the window gives it.
  if (PrepareStore(template_store, TemplateStoreDefinition(), *home) ||
      PrepareStore(element_store, ElementStoreDefinition(), *home)) {
    err << "varimond generate: the library directories cannot be opened\n";
    return 1;
  }
  auto listed = [](LibraryStore& store, const std::string& name) {
    const auto& names = store.ListLibraries();
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  if (!listed(template_store, *template_library)) {
    err << "varimond generate: no template library named " << *template_library << " in "
        << PathToUtf8(template_store.Directory()) << "\n";
    return 1;
  }
  LibraryRecordList templates(template_store, *template_library);
  // An empty record means the whole template library is used. A named template narrows it to that
  // live record.
  TemplateSelection selection{.library = &templates, .record = std::nullopt};
  if (const auto name = value("--template")) {
    selection.record = templates.FindLiveByName(*name);
    if (!selection.record) {
      err << "varimond generate: no template named " << *name << " in " << *template_library
          << "\n";
      return 1;
    }
  }
  request.templates = TemplateTexts(selection);

  std::vector<std::string> element_names = o.element_libraries;
  // Without "--element-library", every element library in the store is active.
  if (element_names.empty()) element_names = element_store.ListLibraries();
  // The lists are owned here, while the request keeps raw pointers into them. They must stay alive
  // until Run returns, which they do as locals of this function.
  std::vector<std::unique_ptr<LibraryRecordList>> element_lists;
  for (const std::string& name : element_names) {
    if (!listed(element_store, name)) {
      err << "varimond generate: no element library named " << name << "\n";
      return 1;
    }
    element_lists.push_back(std::make_unique<LibraryRecordList>(element_store, name));
    request.libraries.push_back(element_lists.back().get());
  }

  StopFlag stop;
  GenerationRun run(generator, stop);
  StreamObserver observer(err);
  g_interruptible.store(&run);
  const auto previous = std::signal(SIGINT, StopOnInterrupt);
  const RunResult result = run.Run(request, observer);
  std::signal(SIGINT, previous);
  g_interruptible.store(nullptr);

  // The status line is written in every outcome, errors and stops included.
  out << result.status_text << "\n";
  if (result.skipped > 0) err << "跳过 " << result.skipped << " 篇\n";
  if (result.failed_writes > 0) {
    err << "写入失败 " << result.failed_writes << " 篇";
    if (!result.first_failure.empty()) err << "，第一篇 " << result.first_failure;
    err << "\n";
  }
  // An exhausted run exits like a completed one. Either still exits with 1 when any write failed.
  switch (result.end) {
    case RunEnd::kError:
      return 1;
    case RunEnd::kStopped:
      return 130;
    case RunEnd::kCompleted:
    case RunEnd::kExhausted:
      break;
  }
  return result.failed_writes > 0 ? 1 : 0;
}

}  // namespace brenvo
