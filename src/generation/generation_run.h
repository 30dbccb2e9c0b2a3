#ifndef BRENVO_GENERATION_GENERATION_RUN_H_
#define BRENVO_GENERATION_GENERATION_RUN_H_

// A generation run from start to end: open the target, seed the random source, prepare the
// templates and elements, then pass after pass expand articles, derive their titles and
// hand them to the target, until the upper limit, a stop, or an element that ran out. The
// run touches no window: it reports through a RunObserver and is meant for a worker thread
// (the window's "生成" button) as much as for the command line.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "composition/element.h"
#include "composition/expansion_engine.h"
#include "generation/generation_settings.h"
#include "generation/output_targets.h"
#include "core/stop_flag.h"

namespace brenvo {

// Where the run stands, for the status bar.
struct RunProgress {
  std::int64_t pass = 0;
  std::int64_t passes = 0;
  std::int64_t attempt = 0;  // of the current pass
  std::int64_t count = 0;    // articles written (per database with several databases)
  std::string loop_text;     // first part of the status bar: "已循环 " + attempt
  std::string count_text;    // second part: "已生成.." + count (+ "(" + database + ")")
};

// The steps of a run, in this order; a run that fails skips to kFinished.
enum class RunPhase {
  kPreparing,   // the target is open; the templates and elements are being read
  kGenerating,  // every element is loaded: the run reads no library from here on
  kFinished,    // the run has ended; its RunResult tells how
};

// The caption of a phase for the status bar: "正在初始化...", "开始生成..", and empty for
// kFinished (the final status is RunResult::status_text).
std::string_view PhaseCaption(RunPhase phase);

// Called on the run's thread. A window forwards these to its own thread.
class RunObserver : public TargetMessages {
 public:
  // At most every kProgressInterval, and once at the end of every pass.
  virtual void Progress(const RunProgress& progress) { (void)progress; }
  // Each step of the run as it begins.
  virtual void Phase(RunPhase phase) { (void)phase; }
  // Once the templates and elements are ready, when some references name no element of the
  // active libraries (UnresolvedReferencesText words them); the run goes ahead.
  virtual void Unresolved(const std::vector<std::string>& names) { (void)names; }
};

struct GenerationRequest {
  GenerationSettings settings;
  // The chosen template's text, or the texts of every live template of the chosen library.
  std::vector<std::string> templates;
  ActiveElementLibraries libraries;
  RunSwitches switches;
  // A fixed seed for reproducible runs; the clock otherwise.
  std::optional<std::uint64_t> seed;
  // What a drive ("C:") or "~" at the start of a path stands for.
  std::string user_home;
};

enum class RunEnd {
  kCompleted,  // every pass ran to its upper limit
  kStopped,    // RequestStop
  kExhausted,  // an element that ran out stopped the run
  kError,      // the target could not be opened or the preparation failed
};

struct RunResult {
  RunEnd end = RunEnd::kError;
  std::int64_t count = 0;          // as the final message shows it
  std::int64_t total_written = 0;  // over every pass
  std::int64_t attempts = 0;
  std::int64_t skipped = 0;  // by the title rules or an existing file
  std::int64_t failed_writes = 0;
  // Why the first failed write failed: the file (or database) and the reason,
  // "/out/标题.htm：没有写入权限". Empty when every write succeeded.
  std::string first_failure;
  // The referenced names that no active library holds (their references stayed as written).
  std::vector<std::string> unresolved;
  // The elements that reached themselves and the articles the expansion guards cut.
  ExpansionEngine::RunawayReport runaway;
  std::int64_t elapsed_ms = 0;
  // "成功生成 N 条。耗费 …" with what went wrong after it (RunEndNotes), or "错误".
  std::string status_text;
};

inline constexpr std::int64_t kProgressIntervalMs = 100;

class GenerationRun {
 public:
  // `stop` is the run's stop flag ("RunStopFlag"); the expansion sets it too, when an element
  // runs out.
  GenerationRun(const ValueGenerator& generator, StopFlag& stop)
      : generator_(generator), stop_(stop) {}

  // One run per object: a stop requested before Run (from the moment the object exists)
  // stops the run before its first article.
  RunResult Run(const GenerationRequest& request, RunObserver& observer);

  // The stop click: from any thread (or a signal handler). Takes effect within one article.
  void RequestStop() {
    stop_requested_.store(true, std::memory_order_relaxed);
    stop_.Set();
  }

 private:
  const ValueGenerator& generator_;
  StopFlag& stop_;
  std::atomic<bool> stop_requested_{false};
};

// One article exactly as a run would make it (same templates, elements and switches), with
// a preparation of its own; nothing is written.
struct PreviewResult {
  bool prepared = false;  // false: preparation failed or was stopped; nothing to show
  bool stopped = false;   // "预览被停止": the article may be partly expanded
  std::string article;
  std::vector<std::string> unresolved;  // as RunResult's
  ExpansionEngine::RunawayReport runaway;
};
PreviewResult GeneratePreview(const std::vector<std::string>& templates,
                              const ActiveElementLibraries& libraries, const RunSwitches& switches,
                              const ValueGenerator& generator, StopFlag& stop,
                              std::optional<std::uint64_t> seed = std::nullopt);

// The texts of the run.
inline constexpr std::string_view kNoTemplatesMessage =
    "当前模板库还没有模板！至少要有一个模板，然后选中它，或它所在的模板库，才能继续！";
std::string FinalStatusText(std::int64_t count, std::int64_t elapsed_ms);
// What went wrong in a run that ended, for its final status, each part led by "；":
// "；写入失败 N 篇，第一篇 <file>：<reason>" and "；元素【F】引用了自己，N 篇文章的展开已截断"
// (RunawayText). Empty when all went well.
std::string RunEndNotes(const RunResult& result);
// "元素【F】【G】引用了自己，N 篇文章的展开已截断", or where no element is to blame
// "N 篇文章的展开已截断（文章最多 8 MB，元素最多套用 16 层）"; empty when nothing was cut.
// A preview shows it for its one article.
std::string RunawayText(const ExpansionEngine::RunawayReport& runaway);

}  // namespace brenvo

#endif  // BRENVO_GENERATION_GENERATION_RUN_H_
