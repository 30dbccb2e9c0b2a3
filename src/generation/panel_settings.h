#ifndef BRENVO_GENERATION_PANEL_SETTINGS_H_
#define BRENVO_GENERATION_PANEL_SETTINGS_H_

// The generation panel's saved values, each declared once: its section and key in the
// settings file, its kind, and where it lives in GenerationSettings; its default is the one
// GenerationSettings starts with. The panel builds its settings binding from the keys below,
// and "varimond generate" reads the file through the table, so that both read a key under
// the name it is written under and agree on every value.

#include <span>
#include <string>
#include <string_view>

#include "generation/generation_settings.h"

namespace brenvo {

class SettingsStore;

struct SettingKey {
  std::string_view section;
  std::string_view key;
};

// The keys. Check boxes and radio buttons are stored under their captions, so these are
// their captions too.
namespace generation_keys {
inline constexpr SettingKey kPath{"生成面板", "保存目录"};
inline constexpr SettingKey kUpperLimit{"生成面板", "生成上限"};
inline constexpr SettingKey kExtension{"生成面板", "扩展名"};

inline constexpr SettingKey kFirstLine{"文章标题_来源", "文章首行"};
inline constexpr SettingKey kRemoveFirstLine{"文章标题_来源", "去掉首行"};
inline constexpr SettingKey kCleanSymbols{"文章标题_来源", "清除标题中的非文字符号"};
inline constexpr SettingKey kInsertAtPosition{"文章标题_来源", "标题随机位置插词"};
inline constexpr SettingKey kPositionPhrases{"文章标题_来源", "位置词组"};
inline constexpr SettingKey kInsertIntoArticle{"文章标题_来源", "该词同时插入到文章"};
inline constexpr SettingKey kDecoration{"文章标题_来源", "词组合"};
inline constexpr SettingKey kInsertionsMin{"文章标题_来源", "次数1"};
inline constexpr SettingKey kInsertionsMax{"文章标题_来源", "次数2"};
inline constexpr SettingKey kSidePhrases{"文章标题_来源", "左右两边插入词"};
inline constexpr SettingKey kLeftPhrases{"文章标题_来源", "左边词组"};
inline constexpr SettingKey kRightPhrases{"文章标题_来源", "右边词组"};
inline constexpr SettingKey kOneSideOnly{"文章标题_来源", "左或右随机其一"};

inline constexpr SettingKey kCheckTooLong{"文章标题_超出", "检测字数超出"};
inline constexpr SettingKey kTooLongChars{"文章标题_超出", "字数"};
inline constexpr SettingKey kSkipTooLong{"文章标题_超出", "跳过该篇生成"};
inline constexpr SettingKey kKeepChars{"文章标题_超出", "截取字数"};
inline constexpr SettingKey kCheckMinimum{"文章标题_超出", "限定最少字数"};
inline constexpr SettingKey kMinimumChars{"文章标题_超出", "最少字数"};
inline constexpr SettingKey kRandomLength{"文章标题_超出", "标题字数随机"};
inline constexpr SettingKey kRandomLengthMin{"文章标题_超出", "字数最少"};
inline constexpr SettingKey kRandomLengthMax{"文章标题_超出", "字数最多"};

inline constexpr SettingKey kDuplicateSkip{"文章标题_重复", "跳过该篇生成"};
inline constexpr SettingKey kDuplicateRename{"文章标题_重复", "自动递进改名"};
inline constexpr SettingKey kDuplicateOverwrite{"文章标题_重复", "覆盖旧文件"};

inline constexpr SettingKey kToDirectory{"文章标题_特殊", "生成到目录（N 篇文本文件）"};
inline constexpr SettingKey kToAccess{"文章标题_特殊", "生成到 Accsee 数据库"};
inline constexpr SettingKey kToFile{"文章标题_特殊", "生成到单个文件（累加）"};
inline constexpr SettingKey kToSiteGroup{"文章标题_特殊", "生成到递变站群"};
inline constexpr SettingKey kLetters{"文章标题_特殊", "字母递进（默认数字）"};
inline constexpr SettingKey kSubdirectories{"文章标题_特殊", "生成到多个子目录"};
inline constexpr SettingKey kDirectoryCount{"文章标题_特殊", "目录数"};
inline constexpr SettingKey kStartValue{"文章标题_特殊", "起始值"};
inline constexpr SettingKey kExistingDatabase{"文章标题_特殊", "追加到已有 Access 库"};
inline constexpr SettingKey kTable{"文章标题_特殊", "表名"};
inline constexpr SettingKey kTitleColumn{"文章标题_特殊", "标题字段"};
inline constexpr SettingKey kContentColumn{"文章标题_特殊", "内容字段"};
inline constexpr SettingKey kRandomColumn{"文章标题_特殊", "随机字段"};
inline constexpr SettingKey kDescriptionColumn{"文章标题_特殊", "描述字段"};
inline constexpr SettingKey kCustomColumn{"文章标题_特殊", "自定字段"};
inline constexpr SettingKey kCustomValues{"文章标题_特殊", "自定内容"};
inline constexpr SettingKey kSeveralDatabases{"文章标题_特殊", "生成到多个库"};
inline constexpr SettingKey kDatabaseList{"文章标题_特殊", "库列表"};
}  // namespace generation_keys

enum class PanelValueKind {
  kText,    // the text as typed (a box, or a list kept behind a button)
  kNumber,  // a box's text as typed, read by LeadingNumber
  kFlag,    // "真" or "假"
  // One button of a group, "真" for the chosen one. A group is read in the order of its
  // buttons' `read_rank`, and the last "真" wins; a "假" or a missing key changes nothing.
  kChoice,
};

struct PanelValue {
  SettingKey where;
  PanelValueKind kind;
  // The value as the settings file keeps it, and the value from that text.
  std::string (*get)(const GenerationSettings& settings);
  void (*set)(GenerationSettings& settings, std::string_view stored);
  int read_rank = 0;  // kChoice only
};

// Every saved panel value, in the order of the keys' first writes: that order fixes the
// layout of a new settings file.
std::span<const PanelValue> GenerationPanelValues();

// Writes every value in table order.
void WriteGenerationSettings(SettingsStore& store, const GenerationSettings& settings);
// Reads every value; a missing key keeps the default.
GenerationSettings GenerationSettingsFromStore(SettingsStore& store);

}  // namespace brenvo

#endif  // BRENVO_GENERATION_PANEL_SETTINGS_H_
