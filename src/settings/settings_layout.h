#ifndef BRENVO_SETTINGS_SETTINGS_LAYOUT_H_
#define BRENVO_SETTINGS_SETTINGS_LAYOUT_H_

// The byte layout of a settings file, worked on the raw bytes of the whole file (GB18030 on
// disk). Lines end in CR LF; a section is a "[name]" line at a line start, its keys the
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
// the start of the buffer or directly after CR LF.
std::optional<std::size_t> FindSectionHeader(std::string_view buffer, std::string_view section,
                                             std::size_t from = 0);

// The value of `key` in the section whose header starts at `header_pos`. Only the first
// CR LF + key + "=" after the header counts, and only when no section header line lies
// between: a key of a later section is not this section's.
std::optional<ValueSpan> FindKeyValue(std::string_view buffer, std::size_t header_pos,
                                      std::string_view section, std::string_view key);

// The value bytes of section/key, or nothing when the section or the key is missing.
std::optional<std::string_view> ReadSettingValue(std::string_view buffer,
                                                 std::string_view section,
                                                 std::string_view key);

enum class SettingWriteResult {
  kWritten,
  // The header just appended could not be found again; the buffer keeps what was appended.
  kSectionLost,
};

// Writes `value` (which must hold no CR LF) under section/key: a missing section is
// appended at the end of the buffer, a missing key inserted directly below its section's
// header, an existing value replaced in place.
SettingWriteResult WriteSettingValue(std::string& buffer, std::string_view section,
                                     std::string_view key, std::string_view value);

}  // namespace brenvo

#endif  // BRENVO_SETTINGS_SETTINGS_LAYOUT_H_
