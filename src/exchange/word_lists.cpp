/*
 * Turns word list files into element records. A file's text has its line ends normalized,
 * optionally loses groups with a repeated first word, and is split into groups. Each group becomes
 * a record named after its first word, with a settings text shared by all. ImportWordLists reads
 * the files in order and passes the records to a RecordWriter that shares the outcome; the file
 * loop ends once outcome.error is set.
 */
#include "exchange/word_lists.h"

#include <unordered_set>

#include "composition/element.h"
#include "core/file_io.h"
#include "core/split_text.h"
#include "exchange/text_exchange.h"

namespace brenvo {
namespace {

std::string FirstWord(std::string_view group, std::string_view word_separator) {
  const std::vector<std::string_view> words = SplitTextViews(group, word_separator);
  return words.empty() ? std::string() : std::string(words.front());
}

// Word lists made on Linux end their lines with LF alone: with line groups, such a line end
// separates groups as CR LF does.
std::string NormalizedText(std::string_view text, std::string_view group_separator) {
  if (group_separator != kCrLf || text.find('\n') == std::string_view::npos) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only with line groups is anything changed: an LF not preceded by CR gets one, so "a\nb\r\nc"
    // becomes "a\r\nb\r\nc".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string WordListSettingsText(const WordListOptions& options) {
  // Only the word separator, the different-blocks flag and the call mode vary; every other field
  // is fixed.
  return options.word_separator + std::string(kSettingsSeparator) +
         std::string(FlagText(options.different_blocks)) + "┊?┊假┊?┊。┊?┊" +
         std::to_string(options.call_mode) + "┊?┊假┊?┊假┊?┊假┊?┊1┊?┊3┊?┊-┊?┊假";
}

std::string DeduplicateGroups(std::string_view text, std::string_view group_separator,
                              std::string_view word_separator) {
  const std::vector<std::string_view> groups = SplitTextViews(text, group_separator);
  if (groups.size() < 2) return std::string(text);
  std::vector<bool> keep(groups.size(), false);
  std::unordered_set<std::string> later_keys;
  // Walking from the end, a group is kept only if no later group has its first word, so the last
  // of each survives in place. For example, groups "a，1", "b", "a，2" give "b" and "a，2".
  for (std::size_t i = groups.size(); i-- > 0;) {
    keep[i] = later_keys.insert(FirstWord(groups[i], word_separator)).second;
  }
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (!keep[i]) continue;
    if (!first) out.append(group_separator);
    out.append(groups[i]);
    first = false;
  }
  return out;
}

std::vector<LibraryRecord> WordListElements(std::string_view input,
                                            const WordListOptions& options) {
  std::string text = NormalizedText(input, options.group_separator);
  if (options.deduplicate) {
    text = DeduplicateGroups(text, options.group_separator, options.word_separator);
  }
  const std::string settings = WordListSettingsText(options);
  std::vector<LibraryRecord> elements;
  for (std::string_view group : SplitTextViews(text, options.group_separator)) {
    const std::vector<std::string_view> words = SplitTextViews(group, options.word_separator);
    if (words.empty()) continue;
    LibraryRecord record;
    record.name = std::string(words.front());
    record.content = std::string(group);
    record.settings = settings;
    elements.push_back(std::move(record));
  }
  return elements;
}

ExchangeOutcome ImportWordLists(const std::vector<std::filesystem::path>& files,
                                LibraryStore& store, const std::string& library,
                                const WordListOptions& options, const StopFlag& stop,
                                const ExchangeProgress& progress) {
  ExchangeOutcome outcome;
  RecordWriter writer(store, library, outcome);
  if (Status begun = writer.Begin(); !begun) {
    outcome.error = begun.error().message;
    return outcome;
  }
  std::size_t done = 0;
  for (const std::filesystem::path& file : files) {
    if (stop.IsSet()) {
      outcome.stopped = true;
      break;
    }
    const std::string name = PathToUtf8(file.filename());
    // Reported before each file, with the count of files finished so far, unreadable ones
    // included.
    if (progress) progress(done, files.size(), name);
    const Result<std::string> text = ReadImportedFile(file, /*utf8=*/false);
    if (!text) {
      outcome.problems.push_back(name + "：" + text.error().message + "，未导入");
    } else {
      for (const LibraryRecord& element : WordListElements(*text, options)) {
        if (stop.IsSet()) break;
        // A failed Add ends this file; the check below ends the whole import only when
        // outcome.error has been set.
        if (!writer.Add(element, /*with_kind=*/false)) break;
      }
    }
    if (!outcome.error.empty()) break;
    ++done;
  }
  // A stop during a file's elements only ends the inner loop, so stopped is set here too.
  if (stop.IsSet()) outcome.stopped = true;
  writer.Finish();
  return outcome;
}

}  // namespace brenvo
