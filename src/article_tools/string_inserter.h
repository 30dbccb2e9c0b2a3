#ifndef BRENVO_ARTICLE_TOOLS_STRING_INSERTER_H_
#define BRENVO_ARTICLE_TOOLS_STRING_INSERTER_H_

// The random string inserter: one of several strings, drawn without repeats, inserted into a
// text at random places or around its lines. A string that names an existing file stands for
// that file's text.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/random.h"
#include "core/shuffle_bag.h"
#include "core/stop_flag.h"

namespace brenvo {

// "随机位置插", "行前插", "行后插", "行前行后插", "隔 N 行插".
enum class InsertMode { kRandom = 0, kLineStart = 1, kLineEnd = 2, kLineBoth = 3, kEveryNth = 4 };

struct InserterSettings {
  std::string strings = "111|222|333";
  std::string separator = "|";
  InsertMode mode = InsertMode::kRandom;
  std::int64_t count1 = 2;  // mode 0: fewest insertions; mode 4: N
  std::int64_t count2 = 4;  // mode 0: most insertions
};

inline constexpr std::string_view kEmptyTextResult = "文本为空呢";
inline constexpr std::string_view kNoStringsString = "【随机字串】";

// The strings of one action with their bag.
class StringPool {
 public:
  StringPool(std::string_view strings, std::string_view separator);
  // The next string; one naming an existing file is replaced, in the list too, by its text.
  std::string Draw(Random& random);
  const std::vector<std::string>& strings() const { return strings_; }

 private:
  std::vector<std::string> strings_;
  ShuffleBag bag_;
};

// `s` inserted into `text` by the mode; an empty text gives kEmptyTextResult.
std::string InsertString(std::string_view text, std::string_view s,
                         const InserterSettings& settings, Random& random);

// A text file as the tools read it: system code page (valid UTF-8 as UTF-8), up to its
// first zero character; and the bytes to write it back in the form it was read.
struct ToolFileText {
  std::string text;
  bool utf8 = false;
  bool utf8_mark = false;
};
std::optional<ToolFileText> ReadToolFile(const std::filesystem::path& path);
std::string ToolFileBytes(const ToolFileText& read_as, std::string_view text);

struct FileWriteReport {
  std::size_t written = 0;
  std::vector<std::filesystem::path> failed;
  bool stopped = false;
};

// Each file gets the next string of one pool, inserted and written back whole (replaced
// atomically). An empty file is left as it is. `on_file(i)` comes before the i-th file.
FileWriteReport InsertIntoFiles(const std::vector<std::filesystem::path>& files,
                              const InserterSettings& settings, std::uint64_t seed,
                              StopFlag& stop,
                              const std::function<void(std::size_t)>& on_file = {});

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_STRING_INSERTER_H_
