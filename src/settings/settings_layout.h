#ifndef BRENVO_SETTINGS_SETTINGS_LAYOUT_H_
#define BRENVO_SETTINGS_SETTINGS_LAYOUT_H_

// The byte layout of a settings file, worked on the raw bytes of the whole file (GB18030 on
// disk). The store writes lines ending in CR LF, but a line of a file edited elsewhere may end
// in CR LF, a lone LF or a lone CR, and the text may start after a UTF-8 byte-order mark; all
// of these are read and kept. A section is a "[name]" line at a line start, its keys the
// "key=value" lines up to the next section header line. Working on bytes rather than decoded
// text keeps every byte the store did not write (invalid sequences, odd line ends) intact.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// Where a key's value lies in the buffer: [begin, end).
struct ValueSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Offset of the "[" of the first header "[" + section + "]" at or after `from` that stands at
// a line start.
std::optional<std::size_t> FindSectionHeader(std::string_view buffer, std::string_view section,
                                             std::size_t from = 0);

// The value of `key` in the section whose header starts at `header_pos`: the first line after
// the header that starts with key + "=", when no section header line lies between (a key of a
// later section is not this section's). The value ends at the line's end.
std::optional<ValueSpan> FindKeyValue(std::string_view buffer, std::size_t header_pos,
                                      std::string_view section, std::string_view key);

// The value bytes of section/key, or nothing when the section or the key is missing.
std::optional<std::string_view> ReadSettingValue(std::string_view buffer, std::string_view section,
                                                 std::string_view key);

enum class SettingWriteResult {
  kWritten,
  // The header just appended could not be found again; the buffer keeps what was appended.
  kSectionLost,
};

// Writes `value` (which must hold no CR or LF) under section/key: a missing section is
// appended at the end of the buffer, a missing key inserted directly below its section's
// header, an existing value replaced in place. What is added ends its lines as the file does.
SettingWriteResult WriteSettingValue(std::string& buffer, std::string_view section,
                                     std::string_view key, std::string_view value);

}  // namespace brenvo

#endif  // BRENVO_SETTINGS_SETTINGS_LAYOUT_H_
