/*
 * Fills a word into a template, keeps a selectable list of named templates that is saved to and
 * loaded from a settings store, and applies literal or regular-expression replacement to texts,
 * files and library records. A TextReplacer is built once from its options: in regex mode it
 * compiles the pattern into a RegexObject, otherwise it splits find and replace at "|" into paired
 * lists. Apply is then called once per text by ReplaceInFiles and ReplacedContents. Library
 * replacement takes three calls in order: ReadLibraryContents collects bookmarks and field 2,
 * ReplacedContents works out the changed records without touching the store, and
 * WriteLibraryContents writes them back in one batch.
 */
#include "text_tools/replacers.h"

#include <algorithm>

#include "core/atomic_file.h"
#include "core/split_text.h"
#include "regex/pattern_errors.h"
#include "regex/regex_object.h"
#include "web/url_text.h"

namespace brenvo {
namespace {

constexpr std::string_view kWord = "<关键词>";
constexpr std::string_view kAnsiWord = "<U关键词>";
constexpr std::string_view kUtf8Word = "<U8关键词>";

// Only A to Z are lowered and every other byte is kept, so UTF-8 sequences stay intact and the
// folded text has the same byte length as the original.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string FoldedAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldAscii(c);
  return folded;
}

// Replaces at most `limit` (all when 0 or less) occurrences of `find` (not empty), with ASCII
// letters compared without case when `ignore_case`.
std::string ReplaceLiteral(std::string_view text, std::string_view find, std::string_view to,
                           std::int64_t limit, bool ignore_case) {
  // Because folding keeps the length, a position found in the folded haystack is also valid in
  // `text`, and the unfolded original bytes are copied. Example: "aBcB", find "b", limit 1 gives
  // "a" + to + "cB".
  const std::string folded_text = ignore_case ? FoldedAscii(text) : std::string();
  const std::string folded_find = ignore_case ? FoldedAscii(find) : std::string();
  const std::string_view haystack = ignore_case ? std::string_view(folded_text) : text;
  const std::string_view needle = ignore_case ? std::string_view(folded_find) : find;
  std::string out;
  std::size_t from = 0;
  std::int64_t done = 0;
  while (limit <= 0 || done < limit) {
    const std::size_t at = haystack.find(needle, from);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    out.append(to);
    // The search resumes after the whole match, so matches never overlap: "aaa" with find "aa" is
    // replaced once. An empty find would match at `from` again and again, so callers skip empty
    // items.
    from = at + needle.size();
    ++done;
  }
  // With no match, an unchanged copy comes back.
  if (done == 0) return std::string(text);
  out.append(text.substr(from));
  return out;
}

}  // namespace

// --- Phrase-pair replacement ---

std::string FillPhraseTemplate(std::string_view template_text, std::string_view word) {
  std::string out(template_text);
  // The two encoded forms go in first and the raw word last, so placeholder text inside the word
  // is not touched by the encoded passes.
  if (out.find(kAnsiWord) != std::string::npos) {
    out = ReplaceAll(out, kAnsiWord, PercentEncodeAnsi(word));
  }
  if (out.find(kUtf8Word) != std::string::npos) {
    out = ReplaceAll(out, kUtf8Word, PercentEncodeUtf8(word));
  }
  if (out.find(kWord) != std::string::npos) out = ReplaceAll(out, kWord, word);
  return out;
}

std::string FillPhraseTemplates(std::string_view words, std::string_view template_text,
                                const StopFlag& stop) {
  std::string out;
  // Lines are split at CR LF and empty lines give nothing. The stop flag is checked before each
  // word, and what was filled so far is returned.
  for (std::string_view word : SplitTextViews(words, kCrLf)) {
    if (stop.IsSet()) break;
    if (word.empty()) continue;
    out += FillPhraseTemplate(template_text, word);
  }
  return out;
}

void NamedTemplates::Select(int index) {
  // Any out-of-range index clears the selection to -1. Load relies on this when the saved index no
  // longer fits the list.
  selected_ = index >= 0 && index < static_cast<int>(list_.size()) ? index : -1;
}

const NamedTemplate* NamedTemplates::SelectedTemplate() const {
  return selected_ >= 0 ? &list_[static_cast<std::size_t>(selected_)] : nullptr;
}

void NamedTemplates::Add(std::string name, std::string text) {
  // The number is the new list size, so adding to a list of two gives "模板3".
  if (name.empty()) name = "模板" + std::to_string(list_.size() + 1);
  list_.push_back({std::move(name), std::move(text)});
  selected_ = static_cast<int>(list_.size()) - 1;
}

bool NamedTemplates::RemoveSelected() {
  if (selected_ < 0) return false;
  list_.erase(list_.begin() + selected_);
  // Example: removing index 2 of 4 selects 1; removing index 0 keeps 0, now the next template;
  // removing the only one gives -1.
  selected_ = list_.empty() ? -1 : std::max(0, selected_ - 1);
  return true;
}

bool NamedTemplates::UpdateSelected(std::string name, std::string text) {
  if (selected_ < 0) return false;
  list_[static_cast<std::size_t>(selected_)] = {std::move(name), std::move(text)};
  return true;
}

void NamedTemplates::Save(SettingsStore& store) const {
  // Entries are numbered from 1. Keys left by a longer earlier list are not removed here, but Load
  // reads only the saved count.
  store.WriteNumber("模板配置数", static_cast<std::int64_t>(list_.size()));
  for (std::size_t i = 0; i < list_.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    store.WriteText("模板名_" + number, list_[i].name);
    store.WriteText("模板文本_" + number, list_[i].text);
  }
  store.WriteNumber("模板索引", selected_);
}

void NamedTemplates::Load(const SettingsStore& store) {
  list_.clear();
  // The count is clamped to 0..10000, so a missing or negative value loads nothing and a huge one
  // stays bounded.
  const std::int64_t count = std::clamp<std::int64_t>(store.ReadNumber("模板配置数", 0), 0, 10000);
  for (std::int64_t i = 1; i <= count; ++i) {
    const std::string number = std::to_string(i);
    list_.push_back(
        {store.ReadText("模板名_" + number, ""), store.ReadText("模板文本_" + number, "")});
  }
  // The list is filled before the index is selected, so the range check in Select sees the loaded
  // list.
  Select(static_cast<int>(store.ReadNumber("模板索引", -1)));
}

// --- Text replacement ---

TextReplacer::TextReplacer(TextReplaceOptions options) : options_(std::move(options)) {
  if (options_.regex) {
    regex_ = std::make_unique<RegexObject>();
    regex_->Create(options_.find, options_.ignore_case, true, options_.global);
    // Returning here leaves finds_ empty, so Apply takes only the regex branch.
    return;
  }
  finds_ = SplitText(options_.find, "|");
  replacements_ = SplitText(options_.replace, "|");
  // Missing replacement items become empty strings, so their finds are deleted and surplus
  // replacements are dropped. Example: find "a|b|c" with replace "x" turns a into x and removes b
  // and c.
  replacements_.resize(finds_.size());
}

TextReplacer::~TextReplacer() = default;

std::optional<std::string> TextReplacer::PatternError() const {
  if (!regex_) return std::nullopt;
  return InvalidPatternText(*regex_);
}

std::string TextReplacer::Apply(std::string_view text) {
  if (regex_) {
    // An empty pattern would keep whatever the object held before: nothing to replace.
    if (options_.find.empty()) return std::string(text);
    return regex_->Replace(text, options_.replace);
  }
  std::string out(text);
  // Items run in order on the previous item's output, so a later find can match text an earlier
  // replacement inserted. The count limit applies to each item separately.
  for (std::size_t i = 0; i < finds_.size(); ++i) {
    // An empty find item finds nothing.
    if (finds_[i].empty()) continue;
    out = ReplaceLiteral(out, finds_[i], replacements_[i], options_.count, options_.ignore_case);
  }
  return out;
}

FileRunReport ReplaceInFiles(const std::vector<std::filesystem::path>& files,
                             TextReplacer& replacer, const StopFlag& stop,
                             const FileProgress& progress) {
  FileRunReport report;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (stop.IsSet()) {
      report.stopped = true;
      break;
    }
    // Progress is reported before reading, so a file that fails still advances the count.
    if (progress) progress(i + 1, files.size());
    const Result<TextFileContent> content = ReadTextFile(files[i], TextFileEncoding::kAnsi);
    if (!content) {
      report.unreadable.push_back({files[i], content.error().message});
      continue;
    }
    const std::string replaced = replacer.Apply(content->text);
    // An unchanged file is not written, yet it still counts as done.
    if (replaced != content->text) {
      if (const auto failure = WriteFileBack(files[i], EncodeLike(replaced, *content))) {
        report.NoteWriteFailure(files[i], *failure);
        // NoteWriteFailure decides whether the run ends; otherwise the failed file is skipped
        // without being counted as done.
        if (!report.ended_by.empty()) break;
        continue;
      }
    }
    ++report.done;
  }
  return report;
}

// --- Whole libraries ---

std::optional<std::vector<RecordContent>> ReadLibraryContents(LibraryStore& store,
                                                              std::string_view library) {
  if (!store.OpenLibrary(library)) return std::nullopt;
  std::vector<RecordContent> contents;
  const std::size_t count = store.RecordCount();
  // Records are numbered from 1. Each kept record stores its bookmark, so WriteLibraryContents can
  // find it again without relying on record numbers.
  for (std::size_t number = 1; number <= count; ++number) {
    if (!store.GoToRecord(number) || store.IsDeleted()) continue;
    std::string text = store.ReadText(2);
    if (text.empty()) continue;
    contents.push_back({store.CurrentBookmark(), std::move(text)});
  }
  return contents;
}

std::vector<RecordContent> ReplacedContents(const std::vector<RecordContent>& contents,
                                            TextReplacer& replacer, const StopFlag& stop,
                                            const FileProgress& progress) {
  std::vector<RecordContent> changed;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    // A stop throws away the partial list, so a stopped run gives nothing to write.
    if (stop.IsSet()) return {};
    if (progress) progress(i + 1, contents.size());
    std::string text = replacer.Apply(contents[i].text);
    if (text != contents[i].text) changed.push_back({contents[i].bookmark, std::move(text)});
  }
  return changed;
}

Status WriteLibraryContents(LibraryStore& store, std::string_view library,
                            const std::vector<RecordContent>& changed) {
  // With nothing changed, the library is not opened at all.
  if (changed.empty()) return Ok();
  if (!store.OpenLibrary(library) || !store.BeginBatch()) return Error{store.LastError()};
  for (const RecordContent& record : changed) {
    // A record whose bookmark can no longer be reached is skipped, not treated as an error.
    if (!store.GoToBookmark(record.bookmark)) continue;  // gone meanwhile
    // A failed write has undone the batch itself: its reason is the one to give.
    if (!store.WriteField(2, record.text)) return Error{store.LastError()};
  }
  if (!store.CommitBatch()) return Error{store.LastError()};
  return Ok();
}

}  // namespace brenvo
