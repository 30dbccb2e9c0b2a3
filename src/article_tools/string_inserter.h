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
#include "encoding/text_file.h"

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

// How the line modes end the lines they give: with CR LF (texts in the window and the
// libraries), or each with the end it had (a user's file keeps its line ends).
enum class LineEnds { kCrLf, kKeep };

// `s` inserted into `text` by the mode; an empty text gives kEmptyTextResult.
std::string InsertString(std::string_view text, std::string_view s,
                         const InserterSettings& settings, Random& random,
                         LineEnds line_ends = LineEnds::kCrLf);

// Each file gets the next string of one pool, inserted and written back whole (replaced
// atomically) in the encoding it was read in, every byte outside the insertions kept. An
// empty file is left as it is; a file that is not text, or cannot be read or written, is
// left as it is and listed with the reason. A cause that fails every file (a full disk)
// ends the run. `on_file(i)` comes before the i-th file.
FileRunReport InsertIntoFiles(const std::vector<std::filesystem::path>& files,
                              const InserterSettings& settings, std::uint64_t seed, StopFlag& stop,
                              const std::function<void(std::size_t)>& on_file = {});

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_STRING_INSERTER_H_
