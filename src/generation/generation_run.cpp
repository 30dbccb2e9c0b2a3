/*
 * Drives a generation run and a single-article preview over an ExpansionEngine. Run opens the
 * output target, seeds the random source and prepares the engine. Then, for each pass of the
 * target, it expands up to upper_limit articles, derives titles when the target needs them, and
 * hands each article to the target. Along the way it keeps count, skipped and written totals in
 * step with articles the target later takes back. A user stop request is held apart from the
 * engine's stop flag, so the end can tell a stopped run from an exhausted one. The free functions
 * build the text shown when a run ends.
 */
#include "generation/generation_run.h"

#include <chrono>
#include <memory>

#include "generation/article_title.h"
#include "generation/elapsed.h"
#include "core/random.h"

namespace brenvo {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void SeedRandom(Random& random, std::optional<std::uint64_t> seed) {
  if (seed) {
    random.Seed(*seed);
  } else {
    random.SeedFromClock();
  }
}

}  // namespace

std::string_view PhaseCaption(RunPhase phase) {
  switch (phase) {
    case RunPhase::kPreparing:
      return "正在初始化...";
    case RunPhase::kGenerating:
      return "开始生成..";
    case RunPhase::kFinished:
      break;
  }
  // The finished phase has no caption, so it gives an empty view.
  return {};
}

std::string FinalStatusText(std::int64_t count, std::int64_t elapsed_ms) {
  return "成功生成 " + std::to_string(count) + " 条。耗费 " + FormatElapsed(elapsed_ms);
}

std::string RunawayText(const ExpansionEngine::RunawayReport& runaway) {
  // An empty text means no article was cut. Without element names, the note names the limits, with
  // the byte limit shifted right by 20 to show whole MB.
  if (runaway.articles == 0) return {};
  const std::string articles = std::to_string(runaway.articles) + " 篇文章的展开已截断";
  if (runaway.elements.empty()) {
    return articles + "（文章最多 " + std::to_string(ExpansionEngine::kMaxArticleBytes >> 20) +
           " MB，元素最多套用 " + std::to_string(ExpansionEngine::kMaxNestingDepth) + " 层）";
  }
  std::string text = "元素";
  for (const std::string& name : runaway.elements) text += ElementTag(name);
  return text + "引用了自己，" + articles;
}

std::string RunEndNotes(const RunResult& result) {
  std::string notes;
  if (result.failed_writes > 0) {
    notes += "；写入失败 " + std::to_string(result.failed_writes) + " 篇";
    if (!result.first_failure.empty()) notes += "，第一篇 " + result.first_failure;
  }
  if (const std::string runaway = RunawayText(result.runaway); !runaway.empty()) {
    notes += "；" + runaway;
  }
  return notes;
}

RunResult GenerationRun::Run(const GenerationRequest& request, RunObserver& observer) {
  const auto start = Clock::now();
  // A stop clicked before the run got here (while its worker started, or while the libraries
  // opened) holds; what an earlier run left in the flag (an element that ran out) does not.
  if (!stop_requested_.load(std::memory_order_relaxed)) stop_.Clear();
  const GenerationSettings& settings = request.settings;
  RunResult result;
  Random random;
  ExpansionEngine engine(request.libraries, generator_, random, stop_);

  auto fail = [&]() {
    engine.EndRun();
    result.end = RunEnd::kError;
    result.elapsed_ms = MillisecondsSince(start);
    result.status_text = "错误";
    observer.Phase(RunPhase::kFinished);
    return result;
  };

  // The target is made and opened before the seed is applied. The seed governs the draws after
  // that.
  std::unique_ptr<OutputTarget> target = MakeOutputTarget(settings, request.user_home, random);
  if (!target->Open(observer)) return fail();
  SeedRandom(random, request.seed);

  observer.Phase(RunPhase::kPreparing);
  if (request.templates.empty()) {
    observer.Message(kNoTemplatesMessage);
    target->Close();
    return fail();
  }
  // A stop clicked meanwhile ends the run as stopped, with nothing written; a preparation
  // that failed otherwise (an element that ran out while loading) is an error.
  const bool stopped_before = stop_requested_.load(std::memory_order_relaxed);
  // Prepare runs only when no stop was requested yet. A preparation that reports stopped, or that
  // sets the flag, ends the run as an error unless the user asked to stop in the meantime. For
  // example, a click before this point skips Prepare, the flag is set below, no pass runs, and the
  // run ends as stopped.
  if (!stopped_before &&
      (engine.Prepare(request.templates, request.switches) == LoadResult::kStopped ||
       stop_.IsSet()) &&
      !stop_requested_.load(std::memory_order_relaxed)) {
    target->Close();
    return fail();
  }
  // The preparation starts from a clear flag: the click stands all the same.
  if (stop_requested_.load(std::memory_order_relaxed)) stop_.Set();
  observer.Phase(RunPhase::kGenerating);
  result.unresolved = engine.unresolved();
  if (!result.unresolved.empty()) observer.Unresolved(result.unresolved);

  TitleDeriver titles(settings.title, random);
  std::int64_t count = 0;
  RunProgress progress;
  progress.passes = target->PassCount();
  auto last_report = Clock::now();
  // Reports come at most once per kProgressIntervalMs unless forced. A forced report is sent at
  // each pass end.
  auto report = [&](bool force) {
    const auto now = Clock::now();
    if (!force && now - last_report < std::chrono::milliseconds(kProgressIntervalMs)) return;
    last_report = now;
    progress.count = count;
    progress.loop_text = "已循环 " + std::to_string(progress.attempt);
    progress.count_text = "已生成.." + std::to_string(count) + target->PassLabel();
    observer.Progress(progress);
  };

  // Articles counted when handed to the target that it skipped after all.
  auto settle_skips = [&] {
    const std::int64_t skips = target->TakeLateSkips();
    count -= skips;
    result.total_written -= skips;
    result.skipped += skips;
  };

  for (std::int64_t pass = 1; pass <= progress.passes && !stop_.IsSet(); ++pass) {
    progress.pass = pass;
    progress.attempt = 0;
    // A pass the target refuses is skipped without resetting the count.
    if (!target->BeginPass(pass, observer)) continue;
    if (target->ResetsCountPerPass()) count = 0;
    for (std::int64_t i = 1; i <= settings.upper_limit; ++i) {
      progress.attempt = i;
      report(false);
      if (stop_.IsSet()) break;
      ++result.attempts;
      const std::int64_t failed_before = target->failed_writes();
      WriteOutcome outcome;
      // In the buffer path, the article is expanded straight into the target's buffer, and no
      // title is derived. On a stop, the buffer is cut back to its size before the article.
      if (std::string* buffer = target->ArticleBuffer()) {
        const std::size_t start_of_article = buffer->size();
        engine.AppendArticleInAnsi(*buffer);
        if (stop_.IsSet()) {
          buffer->resize(start_of_article);  // the partial article is dropped
          break;
        }
        outcome = target->CommitArticle();
      } else {
        std::string article =
            target->TakesAnsiArticles() ? engine.ExpandArticleInAnsi() : engine.ExpandArticle();
        if (stop_.IsSet()) break;  // the partial article is dropped
        std::string title;
        if (target->NeedsTitle()) {
          std::optional<std::string> derived = titles.Derive(article);
          // An article the title rules reject counts as skipped and is never handed to the target.
          if (!derived) {
            ++result.skipped;
            continue;
          }
          title = std::move(*derived);
        }
        outcome = target->Write(article, title, count, observer);
      }
      // An unwritten article counts as skipped only if the target's failure count did not rise. A
      // failed write therefore shows only in failed_writes. Lost articles are taken off both
      // totals: written with lost 1 leaves count unchanged and adds 0 to total_written.
      if (outcome.written)
        ++count;
      else if (target->failed_writes() == failed_before)
        ++result.skipped;
      count -= outcome.lost;
      result.total_written += (outcome.written ? 1 : 0) - outcome.lost;
      settle_skips();
    }
    const std::int64_t lost = target->EndPass();
    count -= lost;
    result.total_written -= lost;
    settle_skips();
    report(true);
  }

  result.runaway = engine.runaway();
  engine.EndRun();
  const std::int64_t lost = target->Close();
  count -= lost;
  result.total_written -= lost;
  settle_skips();
  result.failed_writes = target->failed_writes();
  result.first_failure = target->first_failure();
  result.count = count;
  // A user request wins over the flag. The flag set without a request means the engine stopped the
  // run itself, which is reported as exhausted.
  if (stop_requested_.load(std::memory_order_relaxed)) {
    result.end = RunEnd::kStopped;
  } else if (stop_.IsSet()) {
    result.end = RunEnd::kExhausted;
  } else {
    result.end = RunEnd::kCompleted;
  }
  result.elapsed_ms = MillisecondsSince(start);
  result.status_text = FinalStatusText(count, result.elapsed_ms) + RunEndNotes(result);
  observer.Phase(RunPhase::kFinished);
  return result;
}

// The seed is applied before the engine is built, and the flag is cleared here, so no earlier stop
// carries over. With no templates, or a preparation that stopped, prepared stays false and the
// article empty.
PreviewResult GeneratePreview(const std::vector<std::string>& templates,
                              const ActiveElementLibraries& libraries, const RunSwitches& switches,
                              const ValueGenerator& generator, StopFlag& stop,
                              std::optional<std::uint64_t> seed) {
  PreviewResult result;
  Random random;
  SeedRandom(random, seed);
  ExpansionEngine engine(libraries, generator, random, stop);
  stop.Clear();
  if (templates.empty() || engine.Prepare(templates, switches) == LoadResult::kStopped) {
    engine.EndRun();
    result.stopped = stop.IsSet();
    return result;
  }
  result.prepared = true;
  result.unresolved = engine.unresolved();
  result.article = engine.ExpandArticle();
  result.stopped = stop.IsSet();
  result.runaway = engine.runaway();
  engine.EndRun();
  return result;
}

}  // namespace brenvo
