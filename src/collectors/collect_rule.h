#ifndef BRENVO_COLLECTORS_COLLECT_RULE_H_
#define BRENVO_COLLECTORS_COLLECT_RULE_H_

// The directed collector's rule: which list pages to visit, the markers that cut the article
// links, titles and bodies, the body filter, the output and the pacing. It is kept in the
// settings section "文章采集器", and a rule file is a settings file with that one section;
// both are written key by key in the order of CollectRuleFields(), so that a rule file read
// and written again keeps its bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brenvo {

class SettingsStore;

inline constexpr std::string_view kCollectRuleSection = "文章采集器";

struct CollectRule {
  bool counter = true;  // list pages by a counter ("递进"), else from the fixed list
  std::string prefix;
  std::string first;  // the first number as typed; its width pads the others
  std::string last;
  std::string suffix;
  std::string fixed;  // addresses, one a line (CR LF)
  std::string list_start, list_end;
  std::string article_start, article_end;
  std::string url_prefix, url_suffix;
  std::string title_start, title_end;
  std::string body_start, body_end;
  bool remove_tags = false;
  bool remove_texts = false;
  std::string removed_texts;  // "|" between texts, "||" for a "|" itself
  std::string save_path;
  std::string limit;  // 0: no limit
  bool random_pause = false;
  std::string pause_from;  // milliseconds
  std::string pause_to;
  std::int64_t charset = 0;  // 0 detect, 1 ANSI, 2 UTF-8
};

// One key of the rule: its name, its default in the settings' text form, and its field.
struct CollectRuleField {
  std::string_view key;
  std::string_view default_text;
  std::variant<std::string CollectRule::*, bool CollectRule::*, std::int64_t CollectRule::*> field;
};

// Every key in the order the section lists them.
const std::vector<CollectRuleField>& CollectRuleFields();

// The rule of the defaults.
CollectRule DefaultCollectRule();

// A field's value in the settings' text form ("真"/"假" for switches, decimal numbers), and
// the field set from such a text.
std::string RuleFieldText(const CollectRule& rule, const CollectRuleField& field);
void SetRuleField(CollectRule& rule, const CollectRuleField& field, std::string_view text);

// Reads the section "文章采集器"; a missing key keeps its value in `defaults`.
CollectRule ReadCollectRule(SettingsStore& store, const CollectRule& defaults);
// Writes every key of the rule into the section "文章采集器".
bool WriteCollectRule(SettingsStore& store, const CollectRule& rule);

}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_COLLECT_RULE_H_
