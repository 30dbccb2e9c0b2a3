#ifndef BRENVO_GENERATION_GENERATION_SETTINGS_H_
#define BRENVO_GENERATION_GENERATION_SETTINGS_H_

// Everything a generation run reads from the generation panel, taken once when the run
// starts so that the run never looks at a window again. Defaults are the panel's initial
// values; paths are as the user typed them (Windows forms are mapped when the run opens
// its target).

#include <cstdint>
#include <string>

#include "generation/article_title.h"

namespace brenvo {

enum class OutputKind {
  kDirectory,   // "生成到目录（N 篇文本文件）"
  kSingleFile,  // "生成到单个文件（累加）"
  kAccess,      // "生成到 Accsee 数据库"
  kSiteGroup,   // "生成到递变站群"
};

// What the directory target does when the article's file exists (group "㈢ 标题重复时的处理").
enum class DuplicateRule {
  kSkip,       // "跳过该篇生成"
  kRename,     // "自动递进改名"
  kOverwrite,  // "覆盖旧文件"
};

struct AccessSettings {
  bool existing_database = false;  // "追加到已有 Access 库"
  std::string table = "contents";  // "数据表名："
  // Column numbers counted from 1; 0 leaves the value unwritten.
  std::int64_t title_column = 2;
  std::int64_t content_column = 3;
  std::int64_t random_column = 5;
  std::int64_t description_column = 4;
  std::int64_t custom_column = 5;
  std::string custom_values = "自定1|自定2|3|4";  // separated by "|"
  bool several_databases = false;                 // "生成到多个库"
  std::string database_list;                      // "库列表..": one path per CR LF line
};

struct SiteGroupSettings {
  bool letters = false;          // "字母递进（默认数字）"
  std::int64_t start_value = 1;  // "起始值："; below 1 counts from 1
};

struct GenerationSettings {
  std::string path = "~/原创文章/";  // "编辑框保存路径"
  std::string extension = "htm";     // "编辑框扩展名"
  std::int64_t upper_limit = 100;    // "编辑框上限": articles attempted per pass
  OutputKind target = OutputKind::kDirectory;
  bool subdirectories = false;         // "生成到多个子目录"
  std::int64_t directory_count = 100;  // "目录数："
  DuplicateRule duplicates = DuplicateRule::kRename;
  TitleSettings title;
  AccessSettings access;
  SiteGroupSettings site_group;
};

}  // namespace brenvo

#endif  // BRENVO_GENERATION_GENERATION_SETTINGS_H_
