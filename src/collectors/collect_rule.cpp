/*
 * Ties each key of the rule's settings section to a CollectRule member through a table of member
 * pointers, so that defaults, reading and writing all walk one ordered list. RuleFieldText and
 * SetRuleField convert by the variant's alternative. The read and write functions switch the
 * shared store to the rule's section and restore the caller's section afterwards.
 */
#include "collectors/collect_rule.h"

#include "settings/settings_store.h"

namespace brenvo {

const std::vector<CollectRuleField>& CollectRuleFields() {
  using R = CollectRule;
  // Built once, on the first call; this order is the order in which keys are written.
  static const std::vector<CollectRuleField> fields = {
      {"递进", "真", &R::counter},
      {"递进前缀", "http://www.example.com/news/list_", &R::prefix},
      {"递进数1", "2", &R::first},
      {"递进数2", "5", &R::last},
      {"递进后缀", ".htm", &R::suffix},
      {"固定网址",
       "http://www.example.com/news/list_1.htm\r\nhttp://www.example.com/news/list_2.htm\r\n"
       "http://www.example.com/news/list_3.htm",
       &R::fixed},
      {"列表开始", "<body>", &R::list_start},
      {"列表结束", "</body>", &R::list_end},
      {"文章开始", "", &R::article_start},
      {"文章结束", "", &R::article_end},
      {"URL前缀", "", &R::url_prefix},
      {"URL后缀", "", &R::url_suffix},
      {"标题开始", "", &R::title_start},
      {"标题结束", "", &R::title_end},
      {"正文开始", "", &R::body_start},
      {"正文结束", "", &R::body_end},
      {"删除标签", "假", &R::remove_tags},
      {"删除字符", "假", &R::remove_texts},
      {"删除的字符", "要删除的字符|另一段要删除的字符", &R::removed_texts},
      {"保存路径", "", &R::save_path},
      {"采集上限", "0", &R::limit},
      {"随机间隔", "假", &R::random_pause},
      {"间隔1", "0", &R::pause_from},
      {"间隔2", "0", &R::pause_to},
      {"编码识别", "0", &R::charset},
  };
  return fields;
}

std::string RuleFieldText(const CollectRule& rule, const CollectRuleField& field) {
  if (const auto* text = std::get_if<std::string CollectRule::*>(&field.field)) {
    return rule.**text;
  }
  if (const auto* flag = std::get_if<bool CollectRule::*>(&field.field)) {
    return std::string(BoolSettingText(rule.**flag));
  }
  // The one remaining alternative is an int64 member, which here only the charset key uses.
  return std::to_string(rule.*std::get<std::int64_t CollectRule::*>(field.field));
}

void SetRuleField(CollectRule& rule, const CollectRuleField& field, std::string_view text) {
  if (const auto* member = std::get_if<std::string CollectRule::*>(&field.field)) {
    rule.**member = std::string(text);
  } else if (const auto* flag = std::get_if<bool CollectRule::*>(&field.field)) {
    // Any text other than "真" turns the switch off, an empty or misspelled value included.
    rule.**flag = text == "真";
  } else {
    rule.*std::get<std::int64_t CollectRule::*>(field.field) = ParseSettingNumber(text);
  }
}

CollectRule DefaultCollectRule() {
  CollectRule rule;
  for (const CollectRuleField& field : CollectRuleFields()) {
    SetRuleField(rule, field, field.default_text);
  }
  return rule;
}

CollectRule ReadCollectRule(SettingsStore& store, const CollectRule& defaults) {
  // The selected section is state of the store that others share, so it is saved here and selected
  // again before returning.
  const std::string previous = store.CurrentSection();
  store.SelectSection(kCollectRuleSection);
  CollectRule rule = defaults;
  for (const CollectRuleField& field : CollectRuleFields()) {
    // A missing key falls back to the value in `defaults` rendered as text, so it reads back
    // unchanged.
    SetRuleField(rule, field, store.ReadText(field.key, RuleFieldText(defaults, field)));
  }
  store.SelectSection(previous);
  return rule;
}

bool WriteCollectRule(SettingsStore& store, const CollectRule& rule) {
  const std::string previous = store.CurrentSection();
  store.SelectSection(kCollectRuleSection);
  bool ok = true;
  for (const CollectRuleField& field : CollectRuleFields()) {
    // The write comes before `&& ok`, so one failure does not skip the later keys; the result is
    // false if any write failed.
    ok = store.WriteText(field.key, RuleFieldText(rule, field)) && ok;
  }
  store.SelectSection(previous);
  return ok;
}

}  // namespace brenvo
