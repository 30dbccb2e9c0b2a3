#ifndef BRENVO_COMPOSITION_ELEMENT_H_
#define BRENVO_COMPOSITION_ELEMENT_H_

// Elements and templates: what a library record holds, the settings of each element kind,
// and the values generation derives from them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "composition/record_list.h"

namespace brenvo {

enum class ElementKind : int {
  kContentBlocks = 0,
  kRandomHanzi = 1,
  kRandomAlphanumeric = 2,
  kRandomNumber = 3,
  kDateTime = 4,
};

// The kind stored in a record; a number outside 0..4 reads as content blocks.
ElementKind ElementKindFromNumber(std::int64_t number);

enum class BlockCallMode : int {
  kNonRepeatingRandom = 0,
  kNaturalRandom = 1,
  kSequential = 2,
};

// Separator of the stored settings list: U+250A, "?", U+250A.
inline constexpr std::string_view kSettingsSeparator = "┊?┊";
inline constexpr std::string_view kTrueText = "真";
inline constexpr std::string_view kFalseText = "假";
inline constexpr std::string_view kTagOpen = "【";
inline constexpr std::string_view kTagClose = "】";
// How references are found in a text: the name is group 1.
inline constexpr std::string_view kReferencePattern = "【([^【】]+)】";

using ElementSettings = std::vector<std::string>;

struct Element {
  std::string name;
  std::string content;
  ElementKind kind = ElementKind::kContentBlocks;
  ElementSettings settings;  // cut or padded to the kind's length
};

// "【" + name + "】"
std::string ElementTag(std::string_view name);

// Reading and writing setting texts: exactly "真" is true; numbers are read by LeadingNumber
// (core/number_text.h).
bool SettingFlag(std::string_view text);
std::int64_t SettingNumber(std::string_view text);
std::string_view FlagText(bool value);

// 12, 4, 6, 5 and 4 settings for the five kinds.
std::size_t SettingsLength(ElementKind kind);
ElementSettings ParseSettings(ElementKind kind, std::string_view text);
std::string FormatSettings(const ElementSettings& settings);

// The values generation uses, derived from the stored settings.
struct ContentBlocksSettings {
  std::string block_separator;  // empty means CR LF
  bool different_block_per_reference = false;
  bool split_article_files = false;
  std::string article_separator;  // empty means the block separator
  BlockCallMode mode = BlockCallMode::kNonRepeatingRandom;
  bool block_separator_is_set = false;
  bool article_separator_is_set = false;
  bool multi_block = false;
  std::int64_t min_blocks = 1;
  std::int64_t max_blocks = 1;
  std::string joiner;
  bool sleeps = false;
};

struct RandomHanziSettings {
  std::int64_t min_chars = 8;
  int table = 0;
  bool traditional = false;
  std::int64_t max_chars = 8;
};

struct RandomAlnumSettings {
  std::int64_t min_length = 8;
  bool full_width = false;
  bool no_digits = false;
  bool no_lower = false;
  bool no_upper = false;
  std::int64_t max_length = 8;
};

struct RandomNumberSettings {
  std::int64_t min_value = 0;
  std::int64_t max_value = 1;
  bool chinese = false;
  bool capital = false;
  bool amount = false;
};

enum class TimeSource : int { kCurrent = 0, kRandom = 1 };

struct DateTimeSettings {
  std::vector<std::string> expressions;  // at least one
  TimeSource source = TimeSource::kCurrent;
  std::int64_t first_year = 0;
  std::int64_t last_year = 0;
};

using EffectiveElementSettings =
    std::variant<ContentBlocksSettings, RandomHanziSettings, RandomAlnumSettings,
                 RandomNumberSettings, DateTimeSettings>;

EffectiveElementSettings EffectiveSettings(ElementKind kind, const ElementSettings& settings);

// The settings text of elements created automatically from text (sentence pieces).
std::string AutomaticElementSettingsText();

// The element libraries a run draws on, in tree order.
using ActiveElementLibraries = std::vector<const RecordList*>;

// The first live record named `name` of the first library that has one.
std::optional<Element> FindElement(const ActiveElementLibraries& libraries, std::string_view name);

// Element from a library record.
Element ElementFromRecord(const LibraryRecord& record);

// What the template tree has selected: a whole library, or one template in it.
struct TemplateSelection {
  const RecordList* library = nullptr;
  std::optional<std::size_t> record;  // set when one template is selected
};

// The selected template's text, or every live template's text of the library in record order.
std::vector<std::string> TemplateTexts(const TemplateSelection& selection);

}  // namespace brenvo

#endif  // BRENVO_COMPOSITION_ELEMENT_H_
