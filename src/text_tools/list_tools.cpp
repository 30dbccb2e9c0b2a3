#include "text_tools/list_tools.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <system_error>

#include "core/atomic_file.h"
#include "core/file_io.h"
#include "core/find_bytes.h"
#include "core/split_text.h"
#include "regex/split_by_any_of.h"
#include "web/url_text.h"

namespace brenvo {
namespace {

constexpr std::string_view kGroupJoiner = "┊?┊";

bool HasAsciiLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

void FoldAscii(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// Finds a needle in many haystacks; ASCII letters without case when asked. The haystacks
// must be views into the text given to Prepare.
class Finder {
 public:
  Finder(std::string needle, bool ignore_case)
      : fold_(ignore_case && HasAsciiLetter(needle)),
        needle_(Folded(std::move(needle))) {}

  // The text whose views are searched (folded once when needed).
  void Prepare(std::string_view text) {
    text_ = text;
    if (fold_) {
      folded_.assign(text);
      FoldAscii(folded_);
    }
  }
  std::string_view Haystack(std::string_view part) const {
    if (!fold_) return part;
    return std::string_view(folded_).substr(static_cast<std::size_t>(part.data() - text_.data()),
                                            part.size());
  }
  // The offset in `hay` of the first match at or after `from`, or npos.
  std::size_t Find(std::string_view hay, std::size_t from) const {
    return FindBytes(hay, needle_, from);
  }
  bool Contains(std::string_view part) const {
    if (needle_.empty()) return true;
    return Find(Haystack(part), 0) != std::string_view::npos;
  }
  std::uint64_t Count(std::string_view part) const {
    if (needle_.empty()) return 0;
    const std::string_view hay = Haystack(part);
    std::uint64_t count = 0;
    for (std::size_t at = Find(hay, 0); at != std::string_view::npos;
         at = Find(hay, at + needle_.size())) {
      ++count;
    }
    return count;
  }

 private:
  std::string Folded(std::string text) const {
    if (fold_) FoldAscii(text);
    return text;
  }

  bool fold_;
  std::string needle_;
  std::string_view text_;
  std::string folded_;
};

std::vector<std::string_view> Blocks(std::string_view text, const FilterOptions& options,
                                     std::vector<std::string>& storage) {
  if (!options.any_of) return SplitTextViews(text, options.separator);
  const std::string separators =
      options.separator.empty() ? std::string(kDefaultSeparatorSet) : options.separator + "\r\n";
  storage = SplitByAnyOf(text, separators);
  return {storage.begin(), storage.end()};
}

}  // namespace

// --- List merge ---

std::string MergeLists(std::string_view template_text, const std::vector<std::string>& groups) {
  std::vector<std::string> lines;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<std::string_view> items = SplitTextViews(groups[g], kCrLf);
    if (g == 0) {
      for (std::string_view item : items) {
        std::string line(template_text);
        if (const auto star = line.find('*'); star != std::string::npos) {
          line.replace(star, 1, item);
        }
        lines.push_back(std::move(line));
      }
      continue;
    }
    for (std::size_t j = 0; j < items.size() && j < lines.size(); ++j) {
      if (const auto star = lines[j].find('*'); star != std::string::npos) {
        lines[j].replace(star, 1, items[j]);
      }
    }
  }
  return JoinText(lines, kCrLf);
}

std::string JoinGroups(const std::vector<std::string>& groups) {
  return JoinText(groups, kGroupJoiner);
}

std::vector<std::string> SplitGroups(std::string_view stored) {
  if (stored.empty()) return {};
  // Every group is kept, the last one too when it is empty.
  std::vector<std::string> groups;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = stored.find(kGroupJoiner, from);
    groups.emplace_back(stored.substr(from, at == std::string_view::npos ? at : at - from));
    if (at == std::string_view::npos) break;
    from = at + kGroupJoiner.size();
  }
  return groups;
}

// --- Filter ---

FilterResult FilterBlocks(std::string_view text, const FilterOptions& options, bool with_rest) {
  // Only the kept blocks, at line or one-byte separators: the word is searched in the whole
  // text and each match widened to its block, which is much faster than searching block by
  // block. A word holding a separator byte could match across blocks, so it goes the long way.
  const std::string_view separator = options.separator;
  if (!with_rest && !options.inverse && !options.any_of && !options.word.empty() &&
      (separator == kCrLf || separator.size() == 1) &&
      options.word.find_first_of(separator) == std::string::npos) {
    Finder finder(options.word, true);
    finder.Prepare(text);
    const std::string_view hay = finder.Haystack(text);
    FilterResult result;
    std::size_t from = 0;
    while (from < hay.size()) {
      const std::size_t at = finder.Find(hay, from);
      if (at == std::string_view::npos) break;
      const std::size_t before = at < separator.size()
                                     ? std::string_view::npos
                                     : RFindBytes(text, separator, at - separator.size());
      const std::size_t start = before == std::string_view::npos ? 0 : before + separator.size();
      const std::size_t end = std::min(text.find(separator, at), text.size());
      if (result.kept_blocks++ > 0) result.kept += options.joiner;
      result.kept.append(text.substr(start, end - start));
      from = end == text.size() ? end : end + separator.size();
    }
    return result;
  }
  std::vector<std::string> storage;
  const std::vector<std::string_view> blocks = Blocks(text, options, storage);
  Finder finder(options.word, true);
  // Views into storage are not views into text: search them one by one.
  const bool own_text = storage.empty();
  if (own_text) finder.Prepare(text);
  FilterResult result;
  std::size_t rest_blocks = 0;
  for (std::string_view block : blocks) {
    if (!own_text) finder.Prepare(block);
    const bool selected = finder.Contains(block);
    if (selected != options.inverse) {
      if (result.kept_blocks++ > 0) result.kept += options.joiner;
      result.kept += block;
    } else if (with_rest) {
      if (rest_blocks > 0) result.rest += options.joiner;
      result.rest += block;
      ++rest_blocks;
    } else {
      ++rest_blocks;
    }
  }
  return result;
}

Result<FileRunReport> FilterFiles(const std::vector<std::filesystem::path>& files,
                                  const FilterFilesOptions& options, const StopFlag& stop,
                                  const FileProgress& progress) {
  // Checked before anything is written: an output over its own source would replace the
  // source by what was kept, then by the rest.
  if (Status checked = CheckOutputFolder(files, options.output_folder); !checked) {
    return checked.error();
  }
  std::error_code error;
  std::filesystem::create_directories(options.output_folder, error);
  if (!std::filesystem::is_directory(options.output_folder, error)) {
    return Error{"无法创建保存目录：" + PathToUtf8(options.output_folder)};
  }
  // Each file's outcome in its own slot, so that the lists keep the files' order.
  enum class Outcome { kNotReached, kDone, kUnreadable, kOutputUnwritable, kUnwritable };
  struct Slot {
    Outcome outcome = Outcome::kNotReached;
    std::string reason;
    bool ends_run = false;
  };
  std::vector<Slot> slots(files.size());
  // A cause that fails every file after it (a full disk) ends the run.
  StopFlag ended;
  StopFlag either;
  std::atomic<bool> user_stopped{false};
  const bool all =
      ForEachFile(files.size(), FileRunThreads(), either, progress, [&](std::size_t i) {
        if (stop.IsSet()) {
          user_stopped = true;
          either.Set();
          return;
        }
        Slot& slot = slots[i];
        const Result<TextFileContent> content = ReadTextFile(files[i], options.encoding);
        if (!content) {
          slot = {Outcome::kUnreadable, content.error().message};
          return;
        }
        const FilterResult result = FilterBlocks(content->text, options.filter, options.write_back);
        if (const auto failure = WriteFileBack(options.output_folder / files[i].filename(),
                                               ToAnsiBytes(result.kept), FlushToDisk::kNo)) {
          slot = {Outcome::kOutputUnwritable, failure->reason, failure->ends_run};
        } else if (options.write_back && result.kept_blocks > 0) {
          if (const auto back = WriteFileBack(files[i], EncodeLike(result.rest, *content))) {
            slot = {Outcome::kUnwritable, back->reason, back->ends_run};
          } else {
            slot.outcome = Outcome::kDone;
          }
        } else {
          slot.outcome = Outcome::kDone;
        }
        if (slot.ends_run) {
          ended.Set();
          either.Set();
        }
      });
  FileRunReport report;
  report.stopped = !all && (user_stopped || stop.IsSet());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Slot& slot = slots[i];
    switch (slot.outcome) {
      case Outcome::kDone:
        ++report.done;
        break;
      case Outcome::kUnreadable:
        report.unreadable.push_back({files[i], slot.reason});
        break;
      case Outcome::kOutputUnwritable:
        report.NoteWriteFailure(options.output_folder / files[i].filename(),
                                {slot.reason, slot.ends_run});
        break;
      case Outcome::kUnwritable:
        report.NoteWriteFailure(files[i], {slot.reason, slot.ends_run});
        break;
      case Outcome::kNotReached:
        break;
    }
  }
  return report;
}

// --- Count ---

std::vector<std::string> CountItems(std::string_view items) { return SplitText(items, "||"); }

std::uint64_t CountOccurrences(std::string_view text, const std::vector<std::string>& items,
                               bool ignore_case) {
  std::uint64_t total = 0;
  for (const std::string& item : items) {
    Finder finder(item, ignore_case);
    finder.Prepare(text);
    total += finder.Count(text);
  }
  return total;
}

CountRun CountInFiles(const std::vector<std::filesystem::path>& files,
                      const std::vector<std::string>& items, bool ignore_case,
                      TextFileEncoding encoding, const StopFlag& stop,
                      const FileProgress& progress) {
  std::vector<std::optional<std::uint64_t>> counts(files.size());
  std::vector<char> reached(files.size(), 0);  // not vector<bool>: written by several threads
  std::vector<std::string> reasons(files.size());
  const bool all = ForEachFile(files.size(), FileRunThreads(), stop, progress, [&](std::size_t i) {
    reached[i] = 1;
    const Result<TextFileContent> content = ReadTextFile(files[i], encoding);
    if (content) {
      counts[i] = CountOccurrences(content->text, items, ignore_case);
    } else {
      reasons[i] = content.error().message;
    }
  });
  CountRun run;
  run.report.stopped = !all;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!reached[i]) continue;
    if (!counts[i]) {
      run.report.unreadable.push_back({files[i], reasons[i]});
      continue;
    }
    run.total += *counts[i];
    ++run.report.done;
  }
  return run;
}

// --- Extract ---

std::string ExtractBetween(std::string_view source, std::string_view left, std::string_view right) {
  BetweenOptions options;
  options.quote_markers = true;
  std::int64_t position = 1;
  std::string found = TextBetween(source, left, right, position, options);
  if (position != 1) return found;
  const std::string bare_left = ReplaceAll(ReplaceAll(left, "''", ""), "\"", "");
  const std::string bare_right = ReplaceAll(ReplaceAll(right, "''", ""), "\"", "");
  return TextBetween(source, bare_left, bare_right, position, options);
}

}  // namespace brenvo
