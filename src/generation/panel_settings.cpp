/*
 * Builds one table that ties each saved panel value to a section and key in the settings file and
 * to a field of GenerationSettings, through a pair of get and set function pointers. Writing walks
 * the table in order and stores each getter's text under its section. Reading walks the same
 * table: text, number and flag entries are set from the stored text at once, while radio-button
 * entries stored as "真" are collected and applied only after the walk, sorted by read_rank, so
 * within one group the last applied button wins. The table is built on first use and kept for the
 * rest of the program.
 */
#include "generation/panel_settings.h"

#include <algorithm>
#include <vector>

#include "core/number_text.h"
#include "settings/settings_store.h"

namespace brenvo {
namespace {

using Kind = PanelValueKind;
namespace k = generation_keys;

// A flag or button counts as on only when its stored text is exactly this; any other text reads as
// off for Flag and Either, and is ignored by Choice.
constexpr std::string_view kTrue = "真";

// `Field` is a captureless lambda giving the value's place in the settings (for a const and
// a mutable GenerationSettings alike); C++20 lets the table make one where it needs it.

template <typename Field>
PanelValue Text(SettingKey where, Field) {
  // The inner lambdas capture nothing, so they convert to the plain function pointers PanelValue
  // holds; each one reaches the member by calling a fresh Field{}.
  return {where, Kind::kText, [](const GenerationSettings& s) { return std::string(Field{}(s)); },
          [](GenerationSettings& s, std::string_view v) { Field{}(s) = std::string(v); }};
}

template <typename Field>
PanelValue Number(SettingKey where, Field) {
  // Stored in decimal by std::to_string and read back through LeadingNumber, whose result is
  // converted to the field's own type on assignment.
  return {where, Kind::kNumber,
          [](const GenerationSettings& s) { return std::to_string(Field{}(s)); },
          [](GenerationSettings& s, std::string_view v) { Field{}(s) = LeadingNumber(v); }};
}

template <typename Field>
PanelValue Flag(SettingKey where, Field) {
  // Written through BoolSettingText; read back as true only for kTrue.
  return {where, Kind::kFlag,
          [](const GenerationSettings& s) { return std::string(BoolSettingText(Field{}(s))); },
          [](GenerationSettings& s, std::string_view v) { Field{}(s) = v == kTrue; }};
}

// A flag that picks one of two values of a field.
template <auto kOn, auto kOff, typename Field>
PanelValue Either(SettingKey where, Field) {
  // Writes true only while the field holds kOn, so any other value, not only kOff, is stored as
  // false. Reading gives kOn for "真" and kOff for anything else; a missing key is read as the
  // default's own text, so a default other than kOn comes back as kOff.
  return {
      where, Kind::kFlag,
      [](const GenerationSettings& s) { return std::string(BoolSettingText(Field{}(s) == kOn)); },
      [](GenerationSettings& s, std::string_view v) { Field{}(s) = v == kTrue ? kOn : kOff; }};
}

template <auto kValue, typename Field>
PanelValue Choice(SettingKey where, Field, int read_rank) {
  // Writes "真" only for the button whose value the field holds.
  return {where, Kind::kChoice,
          [](const GenerationSettings& s) {
            return std::string(BoolSettingText(Field{}(s) == kValue));
          },
          [](GenerationSettings& s, std::string_view v) {
            // Only an on button acts, so a stored "假" leaves whatever another button of the group
            // has chosen.
            if (v == kTrue) Field{}(s) = kValue;
          },
          read_rank};
}

// A function-local static, built once on first call, so pointers and the span into it stay valid
// for the program. Ranks order each group's reading: duplicates go skip 1, overwrite 2, rename 3;
// targets go single file 1, Access 2, site group 3, directory 4.
const std::vector<PanelValue>& Table() {
  // clang-format off
  static const std::vector<PanelValue> table = {
      Text(k::kPath, [](auto& s) -> auto& { return s.path; }),
      Number(k::kUpperLimit, [](auto& s) -> auto& { return s.upper_limit; }),
      Text(k::kExtension, [](auto& s) -> auto& { return s.extension; }),

      Either<TitleSource::kFirstLine, TitleSource::kRandomSentence>(
          k::kFirstLine, [](auto& s) -> auto& { return s.title.source; }),
      Flag(k::kRemoveFirstLine, [](auto& s) -> auto& { return s.title.remove_first_line; }),
      Flag(k::kCleanSymbols, [](auto& s) -> auto& { return s.title.clean_symbols; }),
      Flag(k::kInsertAtPosition, [](auto& s) -> auto& { return s.title.insert_at_position; }),
      Text(k::kPositionPhrases, [](auto& s) -> auto& { return s.title.position_phrases; }),
      Flag(k::kInsertIntoArticle, [](auto& s) -> auto& { return s.title.insert_into_article; }),
      Text(k::kDecoration, [](auto& s) -> auto& { return s.title.decoration; }),
      Number(k::kInsertionsMin, [](auto& s) -> auto& { return s.title.article_insertions_min; }),
      Number(k::kInsertionsMax, [](auto& s) -> auto& { return s.title.article_insertions_max; }),
      Flag(k::kSidePhrases, [](auto& s) -> auto& { return s.title.side_phrases; }),
      Text(k::kLeftPhrases, [](auto& s) -> auto& { return s.title.left_phrases; }),
      Text(k::kRightPhrases, [](auto& s) -> auto& { return s.title.right_phrases; }),
      Flag(k::kOneSideOnly, [](auto& s) -> auto& { return s.title.one_side_only; }),

      Flag(k::kCheckTooLong, [](auto& s) -> auto& { return s.title.check_too_long; }),
      Number(k::kTooLongChars, [](auto& s) -> auto& { return s.title.too_long_chars; }),
      Flag(k::kSkipTooLong, [](auto& s) -> auto& { return s.title.skip_too_long; }),
      Number(k::kKeepChars, [](auto& s) -> auto& { return s.title.keep_chars; }),
      Flag(k::kCheckMinimum, [](auto& s) -> auto& { return s.title.check_minimum; }),
      Number(k::kMinimumChars, [](auto& s) -> auto& { return s.title.minimum_chars; }),
      Flag(k::kRandomLength, [](auto& s) -> auto& { return s.title.random_length; }),
      Number(k::kRandomLengthMin, [](auto& s) -> auto& { return s.title.random_length_min; }),
      Number(k::kRandomLengthMax, [](auto& s) -> auto& { return s.title.random_length_max; }),

      Choice<DuplicateRule::kSkip>(
          k::kDuplicateSkip, [](auto& s) -> auto& { return s.duplicates; }, 1),
      Choice<DuplicateRule::kRename>(
          k::kDuplicateRename, [](auto& s) -> auto& { return s.duplicates; }, 3),
      Choice<DuplicateRule::kOverwrite>(
          k::kDuplicateOverwrite, [](auto& s) -> auto& { return s.duplicates; }, 2),

      Choice<OutputKind::kDirectory>(k::kToDirectory, [](auto& s) -> auto& { return s.target; }, 4),
      Choice<OutputKind::kAccess>(k::kToAccess, [](auto& s) -> auto& { return s.target; }, 2),
      Choice<OutputKind::kSingleFile>(k::kToFile, [](auto& s) -> auto& { return s.target; }, 1),
      Choice<OutputKind::kSiteGroup>(k::kToSiteGroup, [](auto& s) -> auto& { return s.target; }, 3),
      Flag(k::kLetters, [](auto& s) -> auto& { return s.site_group.letters; }),
      Flag(k::kSubdirectories, [](auto& s) -> auto& { return s.subdirectories; }),
      Number(k::kDirectoryCount, [](auto& s) -> auto& { return s.directory_count; }),
      Number(k::kStartValue, [](auto& s) -> auto& { return s.site_group.start_value; }),
      Flag(k::kExistingDatabase, [](auto& s) -> auto& { return s.access.existing_database; }),
      Text(k::kTable, [](auto& s) -> auto& { return s.access.table; }),
      Number(k::kTitleColumn, [](auto& s) -> auto& { return s.access.title_column; }),
      Number(k::kContentColumn, [](auto& s) -> auto& { return s.access.content_column; }),
      Number(k::kRandomColumn, [](auto& s) -> auto& { return s.access.random_column; }),
      Number(k::kDescriptionColumn, [](auto& s) -> auto& { return s.access.description_column; }),
      Number(k::kCustomColumn, [](auto& s) -> auto& { return s.access.custom_column; }),
      Text(k::kCustomValues, [](auto& s) -> auto& { return s.access.custom_values; }),
      Flag(k::kSeveralDatabases, [](auto& s) -> auto& { return s.access.several_databases; }),
      Text(k::kDatabaseList, [](auto& s) -> auto& { return s.access.database_list; }),
  };
  // clang-format on
  return table;
}

}  // namespace

// A view of the static table; the caller must not keep a copy past the program's end, but it never
// changes or moves.
std::span<const PanelValue> GenerationPanelValues() { return Table(); }

void WriteGenerationSettings(SettingsStore& store, const GenerationSettings& settings) {
  for (const PanelValue& value : Table()) {
    // Sections are selected per entry because neighbouring entries may belong to different
    // sections.
    store.SelectSection(value.where.section);
    store.WriteText(value.where.key, value.get(settings));
  }
}

GenerationSettings GenerationSettingsFromStore(SettingsStore& store) {
  GenerationSettings settings;
  // Pointers into the static table, which outlives this call.
  std::vector<const PanelValue*> choices;
  for (const PanelValue& value : Table()) {
    store.SelectSection(value.where.section);
    if (value.kind == Kind::kChoice) {
      // Only the keys that are there take part; they are applied in their groups' order.
      if (store.ReadText(value.where.key, "") == kTrue) choices.push_back(&value);
      continue;
    }
    // The fallback is the getter's text for the default, so a missing key keeps the default after
    // a round trip through its text form.
    value.set(settings, store.ReadText(value.where.key, value.get(settings)));
  }
  // All groups share one sort; because each group's buttons have different ranks, order within a
  // group is fixed by rank. Example: if both skip (1) and overwrite (2) are stored as "真", skip is
  // applied first and overwrite last, so duplicates end as kOverwrite.
  std::stable_sort(choices.begin(), choices.end(), [](const PanelValue* a, const PanelValue* b) {
    return a->read_rank < b->read_rank;
  });
  // Applying kTrue runs each button's setter, which assigns its value.
  for (const PanelValue* choice : choices) choice->set(settings, kTrue);
  return settings;
}

}  // namespace brenvo
