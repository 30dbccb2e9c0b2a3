/*
 * Inserts one string into texts. StringPool splits the string list and draws entries through its
 * ShuffleBag, reading an entry that names an existing file as that file's text. InsertString
 * places the string at random spots through InsertWords, or around lines. InsertIntoFiles draws
 * one string per file from a single pool and Random, inserts it, and writes the file back in its
 * own encoding.
 */
#include "article_tools/string_inserter.h"

#include <algorithm>

#include "article_tools/article_processor.h"
#include "core/atomic_file.h"
#include "core/file_io.h"
#include "core/split_text.h"
#include "core/utf8.h"

namespace brenvo {

StringPool::StringPool(std::string_view strings, std::string_view separator)
    : strings_(SplitText(strings, separator)) {
  // Keeps at least one entry, so Draw's range 1..n is never empty.
  if (strings_.empty()) strings_.emplace_back(kNoStringsString);
}

std::string StringPool::Draw(Random& random) {
  const auto n = static_cast<std::int64_t>(strings_.size());
  // The bag gives a 1-based number, hence the minus one.
  std::string& entry = strings_[static_cast<std::size_t>(bag_.Draw(1, n, random) - 1)];
  if (!entry.empty() && IsExistingFile(PathFromUtf8(entry))) {
    // A file that is not text stays the path it was given as.
    if (auto read = ReadTextFile(PathFromUtf8(entry), TextFileEncoding::kAnsi)) {
      // The text replaces the entry in the list, so later draws of this entry skip the file read.
      entry = std::move(read->text);
    }
  }
  return entry;
}

std::string InsertString(std::string_view text, std::string_view s,
                         const InserterSettings& settings, Random& random, LineEnds line_ends) {
  if (text.empty()) return std::string(kEmptyTextResult);
  if (settings.mode == InsertMode::kRandom) {
    return InsertWords(text, s, random.IntBetween(settings.count1, settings.count2), random);
  }
  std::vector<std::string_view> lines = SplitTextViews(text, "\n");
  std::string out;
  out.reserve(text.size() + s.size() * (lines.size() + 1) * 2);
  std::int64_t number = 0;
  std::string_view end_before;  // the end of the line before
  for (std::string_view line : lines) {
    ++number;
    const bool had_cr = line.ends_with('\r');
    if (had_cr) line.remove_suffix(1);
    if (number > 1) out += end_before;
    // The end written before a line is chosen by the line above: CR LF in kCrLf mode or when that
    // line had a CR, else LF.
    end_before = line_ends == LineEnds::kCrLf || had_cr ? kCrLf : std::string_view("\n");
    switch (settings.mode) {
      case InsertMode::kLineStart:
        out.append(s).append(line);
        break;
      case InsertMode::kLineEnd:
        out.append(line).append(s);
        break;
      case InsertMode::kLineBoth:
        out.append(s).append(line).append(s);
        break;
      default:
        out.append(line);
        if (settings.count1 <= 1 || number % settings.count1 == 0) out.append(s);
        break;
    }
  }
  // A file's last line end is kept too (the split gives no line after it).
  if (line_ends == LineEnds::kKeep && text.ends_with('\n')) out += end_before;
  return out;
}

FileRunReport InsertIntoFiles(const std::vector<std::filesystem::path>& files,
                              const InserterSettings& settings, std::uint64_t seed, StopFlag& stop,
                              const std::function<void(std::size_t)>& on_file) {
  FileRunReport report;
  Random random(seed);
  StringPool pool(settings.strings, settings.separator);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (stop.IsSet()) {
      report.stopped = true;
      break;
    }
    if (on_file) on_file(i + 1);
    const Result<TextFileContent> file = ReadTextFile(files[i], TextFileEncoding::kAnsi);
    if (!file) {
      report.unreadable.push_back({files[i], file.error().message});
      continue;
    }
    // The string is drawn before the empty check, so an empty file still uses up a draw, and it is
    // neither written nor counted as done.
    const std::string s = pool.Draw(random);
    if (file->text.empty()) continue;
    const std::string result = InsertString(file->text, s, settings, random, LineEnds::kKeep);
    if (const auto failure = WriteFileBack(files[i], EncodeLike(result, *file))) {
      report.NoteWriteFailure(files[i], *failure);
      if (!report.ended_by.empty()) break;
      continue;
    }
    ++report.done;
  }
  return report;
}

}  // namespace brenvo
