#include "article_tools/string_inserter.h"

#include <algorithm>

#include "article_tools/article_processor.h"
#include "core/atomic_file.h"
#include "core/file_io.h"
#include "core/split_text.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"

namespace brenvo {

StringPool::StringPool(std::string_view strings, std::string_view separator)
    : strings_(SplitText(strings, separator)) {
  if (strings_.empty()) strings_.emplace_back(kNoStringsString);
}

std::string StringPool::Draw(Random& random) {
  const auto n = static_cast<std::int64_t>(strings_.size());
  std::string& entry = strings_[static_cast<std::size_t>(bag_.Draw(1, n, random) - 1)];
  if (!entry.empty() && IsExistingFile(PathFromUtf8(entry))) {
    if (auto read = ReadToolFile(PathFromUtf8(entry))) entry = std::move(read->text);
  }
  return entry;
}

std::string InsertString(std::string_view text, std::string_view s,
                         const InserterSettings& settings, Random& random) {
  if (text.empty()) return std::string(kEmptyTextResult);
  if (settings.mode == InsertMode::kRandom) {
    return InsertWords(text, s, random.IntBetween(settings.count1, settings.count2), random);
  }
  std::vector<std::string_view> lines = SplitTextViews(text, "\n");
  std::string out;
  out.reserve(text.size() + s.size() * (lines.size() + 1) * 2);
  std::int64_t number = 0;
  for (std::string_view line : lines) {
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (number > 1) out += kCrLf;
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
  return out;
}

std::optional<ToolFileText> ReadToolFile(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  DecodedText decoded = DecodeBytes(*bytes, CharsetCode::kAnsi);
  ToolFileText file;
  file.utf8 = decoded.used == CharsetCode::kUtf8;
  file.utf8_mark = file.utf8 && bytes->starts_with(kUtf8Mark);
  file.text = std::move(decoded.text);
  file.text.resize(std::min(file.text.size(), file.text.find('\0')));
  return file;
}

std::string ToolFileBytes(const ToolFileText& read_as, std::string_view text) {
  if (!read_as.utf8) return ToAnsiBytes(text);
  return read_as.utf8_mark ? std::string(kUtf8Mark).append(text) : std::string(text);
}

FileWriteReport InsertIntoFiles(const std::vector<std::filesystem::path>& files,
                              const InserterSettings& settings, std::uint64_t seed,
                              StopFlag& stop, const std::function<void(std::size_t)>& on_file) {
  FileWriteReport report;
  Random random(seed);
  StringPool pool(settings.strings, settings.separator);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (stop.IsSet()) {
      report.stopped = true;
      break;
    }
    if (on_file) on_file(i + 1);
    const std::optional<ToolFileText> file = ReadToolFile(files[i]);
    if (!file) {
      report.failed.push_back(files[i]);
      continue;
    }
    const std::string s = pool.Draw(random);
    if (file->text.empty()) continue;
    const std::string result = InsertString(file->text, s, settings, random);
    if (ReplaceFileAtomically(files[i], ToolFileBytes(*file, result))) {
      ++report.written;
    } else {
      report.failed.push_back(files[i]);
    }
  }
  return report;
}

}  // namespace brenvo
