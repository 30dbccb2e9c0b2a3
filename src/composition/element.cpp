/*
 * Turns library records into elements and derives from their stored settings texts the typed
 * values generation uses. A stored settings string is split on the separator and always cut or
 * padded to the kind's fixed length, so later code can index every slot without bounds checks.
 * EffectiveSettings then reads each slot by position, treating empty or non-positive text as a
 * default, and returns one alternative of the variant per kind. Lookup walks the active libraries
 * in order and returns the first live record with the name.
 */
#include "composition/element.h"

#include <limits>

#include "core/number_text.h"
#include "core/split_text.h"

namespace brenvo {
namespace {

// Block counts below one, including the 0 that empty text reads as, become 1.
std::int64_t AtLeastOne(std::int64_t value) { return value < 1 ? 1 : value; }

}  // namespace

ElementKind ElementKindFromNumber(std::int64_t number) {
  // Checked before the cast so that later switches on the kind only ever see one of the five
  // enumerators.
  if (number < 0 || number > 4) return ElementKind::kContentBlocks;
  return static_cast<ElementKind>(number);
}

std::string ElementTag(std::string_view name) {
  std::string tag;
  tag.reserve(name.size() + kTagOpen.size() + kTagClose.size());
  tag.append(kTagOpen).append(name).append(kTagClose);
  return tag;
}

bool SettingFlag(std::string_view text) { return text == kTrueText; }

std::string_view FlagText(bool value) { return value ? kTrueText : kFalseText; }

std::size_t SettingsLength(ElementKind kind) {
  switch (kind) {
    case ElementKind::kContentBlocks:
      return 12;
    case ElementKind::kRandomHanzi:
      return 4;
    case ElementKind::kRandomAlphanumeric:
      return 6;
    case ElementKind::kRandomNumber:
      return 5;
    case ElementKind::kDateTime:
      return 4;
  }
  // Reached only for a value outside the enumerators; it gets the content-blocks length.
  return 12;
}

ElementSettings ParseSettings(ElementKind kind, std::string_view text) {
  ElementSettings settings = SplitText(text, kSettingsSeparator);
  // Pads with empty strings or drops extras; for example, a content-blocks text of three parts
  // becomes 12 entries whose last nine are empty.
  settings.resize(SettingsLength(kind));
  return settings;
}

std::string FormatSettings(const ElementSettings& settings) {
  return JoinText(settings, kSettingsSeparator);
}

EffectiveElementSettings EffectiveSettings(ElementKind kind, const ElementSettings& stored) {
  ElementSettings s = stored;
  // Resized again because the caller may pass settings that never went through ParseSettings.
  s.resize(SettingsLength(kind));
  switch (kind) {
    case ElementKind::kContentBlocks: {
      ContentBlocksSettings c;
      c.block_separator = s[0].empty() ? std::string(kCrLf) : s[0];
      c.different_block_per_reference = SettingFlag(s[1]);
      c.split_article_files = SettingFlag(s[2]);
      // Falls back to the already resolved block separator, so when both slots are empty the
      // article separator is CR LF too.
      c.article_separator = s[3].empty() ? c.block_separator : s[3];
      // The true text counts as mode 2. Otherwise 1 selects natural random, 2 selects sequential,
      // and anything else (0, 3, empty) selects non-repeating random.
      const std::int64_t mode = s[4] == kTrueText ? 2 : LeadingNumber(s[4]);
      c.mode = mode == 1   ? BlockCallMode::kNaturalRandom
               : mode == 2 ? BlockCallMode::kSequential
                           : BlockCallMode::kNonRepeatingRandom;
      c.block_separator_is_set = SettingFlag(s[5]);
      c.article_separator_is_set = SettingFlag(s[6]);
      c.min_blocks = AtLeastOne(LeadingNumber(s[8]));
      c.max_blocks = AtLeastOne(LeadingNumber(s[9]));
      // Needs the flag and a range other than 1..1; for example, slot 7 true with slots 8 "0" and
      // 9 "" gives 1 and 1, so multi_block stays false.
      c.multi_block = SettingFlag(s[7]) && !(c.min_blocks == 1 && c.max_blocks == 1);
      c.joiner = s[10];
      c.sleeps = SettingFlag(s[11]);
      return c;
    }
    case ElementKind::kRandomHanzi: {
      RandomHanziSettings h;
      // A count below one falls back to 8, and the maximum falls back to the minimum; for example,
      // "0" and "" give 8 and 8.
      h.min_chars = LeadingNumber(s[0]) < 1 ? 8 : LeadingNumber(s[0]);
      const std::int64_t table = LeadingNumber(s[1]);
      h.table = table >= 0 && table <= 6 ? static_cast<int>(table) : 0;
      h.traditional = SettingFlag(s[2]);
      h.max_chars = LeadingNumber(s[3]) < 1 ? h.min_chars : LeadingNumber(s[3]);
      return h;
    }
    case ElementKind::kRandomAlphanumeric: {
      RandomAlnumSettings a;
      a.min_length = LeadingNumber(s[0]) < 1 ? 8 : LeadingNumber(s[0]);
      a.full_width = SettingFlag(s[1]);
      a.no_digits = SettingFlag(s[2]);
      a.no_lower = SettingFlag(s[3]);
      a.no_upper = SettingFlag(s[4]);
      a.max_length = LeadingNumber(s[5]) < 1 ? a.min_length : LeadingNumber(s[5]);
      return a;
    }
    case ElementKind::kRandomNumber: {
      RandomNumberSettings n;
      n.min_value = LeadingNumber(s[0]);
      n.max_value = LeadingNumber(s[1]);
      // Keeps max above min, for example 5 and 3 become 5 and 6; at the int64 maximum, adding one
      // would overflow, so max stays equal to min.
      if (n.max_value <= n.min_value) {
        n.max_value =
            n.min_value == std::numeric_limits<std::int64_t>::max() ? n.min_value : n.min_value + 1;
      }
      n.chinese = SettingFlag(s[2]);
      n.capital = SettingFlag(s[3]);
      n.amount = SettingFlag(s[4]);
      return n;
    }
    case ElementKind::kDateTime: {
      DateTimeSettings d;
      d.expressions = SplitText(s[0], kCrLf);
      // An empty slot yields one empty expression, because ExpansionEngine::ElementValue draws an
      // index from 1 to the list's size.
      if (d.expressions.empty()) d.expressions.emplace_back();
      // Only exactly 1 selects random times; every other number selects the current time.
      d.source = LeadingNumber(s[1]) == 1 ? TimeSource::kRandom : TimeSource::kCurrent;
      d.first_year = LeadingNumber(s[2]);
      d.last_year = LeadingNumber(s[3]);
      return d;
    }
  }
  return ContentBlocksSettings{};
}

std::string AutomaticElementSettingsText() {
  // Eleven values. Read back as content blocks, they pad to 12 with sleeps false and give CR LF
  // blocks, a different block per reference, an article separator of "。", non-repeating random
  // mode, 1 to 3 blocks with multi-block off, and "。" as joiner.
  return FormatSettings(
      {std::string(kCrLf), "真", "假", "。", "0", "假", "假", "假", "1", "3", "。"});
}

Element ElementFromRecord(const LibraryRecord& record) {
  Element element;
  element.name = record.name;
  element.content = record.content;
  element.kind = ElementKindFromNumber(record.kind);
  element.settings = ParseSettings(element.kind, record.settings);
  return element;
}

std::optional<Element> FindElement(const ActiveElementLibraries& libraries, std::string_view name) {
  // Libraries are tried in order and null entries are skipped, so a name in an earlier library
  // hides the same name in later ones.
  for (const RecordList* library : libraries) {
    if (library == nullptr) continue;
    if (const auto record = library->FindLiveByName(name)) {
      return ElementFromRecord(library->ReadRecord(*record));
    }
  }
  return std::nullopt;
}

std::vector<std::string> TemplateTexts(const TemplateSelection& selection) {
  std::vector<std::string> texts;
  if (selection.library == nullptr) return texts;
  const RecordList& library = *selection.library;
  if (selection.record) {
    texts.push_back(library.ReadRecord(*selection.record).content);
    return texts;
  }
  const std::size_t count = library.RecordCount();
  // Records are numbered from 1 through RecordCount inclusive, and deleted ones are left out.
  for (std::size_t n = 1; n <= count; ++n) {
    if (!library.IsDeleted(n)) texts.push_back(library.ReadRecord(n).content);
  }
  return texts;
}

}  // namespace brenvo
