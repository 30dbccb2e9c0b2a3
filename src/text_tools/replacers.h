#ifndef BRENVO_TEXT_TOOLS_REPLACERS_H_
#define BRENVO_TEXT_TOOLS_REPLACERS_H_

// The replacers: a template filled once per word (the word and its percent-encoded forms),
// the named templates kept for it, and the text replacement (literal lists or a regular
// expression) applied to a text, to text files and to the records of a library.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "library/library_store.h"
#include "settings/settings_store.h"
#include "text_tools/text_files.h"

namespace brenvo {

class RegexObject;

// --- Phrase-pair replacement ---

// The template with "<U关键词>" as the word's system-code-page bytes percent-encoded,
// "<U8关键词>" as its UTF-8 bytes percent-encoded and "<关键词>" as the word.
std::string FillPhraseTemplate(std::string_view template_text, std::string_view word);

// The template filled for every non-empty line of `words`, one after another with nothing
// between them (the template's own line breaks separate them).
std::string FillPhraseTemplates(std::string_view words, std::string_view template_text,
                                const StopFlag& stop);

// The named templates of the phrase-pair replacer, kept in its settings section.
struct NamedTemplate {
  std::string name;
  std::string text;
  friend bool operator==(const NamedTemplate&, const NamedTemplate&) = default;
};

class NamedTemplates {
 public:
  const std::vector<NamedTemplate>& List() const { return list_; }
  // -1 for none.
  int Selected() const { return selected_; }
  void Select(int index);
  const NamedTemplate* SelectedTemplate() const;

  // Adds a template (an empty name becomes "模板" + its number) and selects it.
  void Add(std::string name, std::string text);
  // Removes the selected one and selects the one before it (the first when it was the
  // first); false when none is selected.
  bool RemoveSelected();
  // Gives the selected one a new name and text; false when none is selected.
  bool UpdateSelected(std::string name, std::string text);

  // Keys "模板配置数", "模板名_" + i, "模板文本_" + i (i from 1) and "模板索引" of the
  // store's selected section.
  void Save(SettingsStore& store) const;
  void Load(const SettingsStore& store);

 private:
  std::vector<NamedTemplate> list_;
  int selected_ = -1;
};

// --- Text replacement ---

struct TextReplaceOptions {
  std::string find;
  std::string replace;
  bool regex = false;
  bool ignore_case = false;
  bool global = false;     // regular expression: every match, else the first
  std::int64_t count = 0;  // literal: at most this many of each find item; 0 or less: all
};

// One replacement setting applied to many texts (the pattern is compiled once).
class TextReplacer {
 public:
  explicit TextReplacer(TextReplaceOptions options);
  ~TextReplacer();
  TextReplacer(const TextReplacer&) = delete;
  TextReplacer& operator=(const TextReplacer&) = delete;

  std::string Apply(std::string_view text);
  // Why the regular expression cannot be used, with the position of the fault
  // ("表达式有误：…（位置 n）"); nothing when it can (or in literal mode).
  std::optional<std::string> PatternError() const;

 private:
  TextReplaceOptions options_;
  std::vector<std::string> finds_;
  std::vector<std::string> replacements_;
  std::unique_ptr<RegexObject> regex_;
};

// Replaces in each file in place: read as text (a mark or the encoding it is valid in),
// replaced, and written back in the same encoding, whole and atomically. A file whose text
// does not change is not written. Files that cannot be read (or are not text) or written are
// listed in the report and left as they were.
FileRunReport ReplaceInFiles(const std::vector<std::filesystem::path>& files,
                             TextReplacer& replacer, const StopFlag& stop,
                             const FileProgress& progress = {});

// --- Whole libraries ---

// The content (field 2) of one record.
struct RecordContent {
  Bookmark bookmark = kNoBookmark;
  std::string text;
};

// The non-empty contents of the library's records that are not marked deleted, read through
// `store` (the library is made current). Nothing when the library cannot be opened.
std::optional<std::vector<RecordContent>> ReadLibraryContents(LibraryStore& store,
                                                              std::string_view library);

// The records whose content the replacement changes, with their new content. Ends early
// (and gives nothing) when `stop` is set.
std::vector<RecordContent> ReplacedContents(const std::vector<RecordContent>& contents,
                                            TextReplacer& replacer, const StopFlag& stop,
                                            const FileProgress& progress = {});

// Writes the new contents into the library in one transaction; the store's reason when the
// library cannot be opened, a write fails or the transaction does not commit (nothing is
// written then).
Status WriteLibraryContents(LibraryStore& store, std::string_view library,
                            const std::vector<RecordContent>& changed);

}  // namespace brenvo

#endif  // BRENVO_TEXT_TOOLS_REPLACERS_H_
