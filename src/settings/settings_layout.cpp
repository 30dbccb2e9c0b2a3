#include "settings/settings_layout.h"

#include "core/utf8.h"

namespace brenvo {
namespace {

constexpr std::string_view kCrLfEnd = "\r\n";
// A single write appends its section header at most this many times before giving up.
constexpr int kMaxHeaderAppends = 11;
// A key line just inserted is found on the next step; more rounds mean it never will be.
constexpr int kMaxKeyInserts = 2;

std::string Header(std::string_view section) {
  std::string header;
  header.reserve(section.size() + 2);
  header += '[';
  header += section;
  header += ']';
  return header;
}

// Where the text of the buffer starts: after a UTF-8 byte-order mark, when there is one.
std::size_t TextStart(std::string_view buffer) {
  return buffer.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
}

// Whether a line starts at `pos`: at the start of the text, or right after a line end (CR LF,
// a lone LF or a lone CR; the LF of a CR LF pair is not a line start of its own).
bool AtLineStart(std::string_view buffer, std::size_t pos) {
  if (pos == TextStart(buffer)) return true;
  if (pos == 0 || pos > buffer.size()) return false;
  const char before = buffer[pos - 1];
  if (before == '\n') return true;
  return before == '\r' && (pos == buffer.size() || buffer[pos] != '\n');
}

// The end of the line holding `pos`: the offset of its line end, or the buffer's size.
std::size_t LineEnd(std::string_view buffer, std::size_t pos) {
  const std::size_t end = buffer.find_first_of("\r\n", pos);
  return end == std::string_view::npos ? buffer.size() : end;
}

// The start of the line after the line end at `end` (or the buffer's size at its end).
std::size_t NextLineStart(std::string_view buffer, std::size_t end) {
  if (end >= buffer.size()) return buffer.size();
  if (buffer[end] == '\r' && end + 1 < buffer.size() && buffer[end + 1] == '\n') return end + 2;
  return end + 1;
}

// The line end that follows offset `end`, or an empty view at the end of the buffer.
std::string_view LineEndAt(std::string_view buffer, std::size_t end) {
  return buffer.substr(end, NextLineStart(buffer, end) - end);
}

bool IsHeaderLine(std::string_view line) {
  return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

std::optional<std::size_t> FindSectionFrom(std::string_view buffer, std::string_view header,
                                           std::size_t from) {
  while (from <= buffer.size()) {
    const std::size_t hit = buffer.find(header, from);
    if (hit == std::string_view::npos) return std::nullopt;
    if (AtLineStart(buffer, hit)) return hit;
    from = hit + 1;
  }
  return std::nullopt;
}

// The line end the file already uses (its first one), so that what the store adds matches
// what an editor left; CR LF for a file of one line.
std::string_view FileLineEnd(std::string_view buffer) {
  const std::size_t end = LineEnd(buffer, 0);
  return end < buffer.size() ? LineEndAt(buffer, end) : kCrLfEnd;
}

}  // namespace

std::optional<std::size_t> FindSectionHeader(std::string_view buffer, std::string_view section,
                                             std::size_t from) {
  return FindSectionFrom(buffer, Header(section), from);
}

std::optional<ValueSpan> FindKeyValue(std::string_view buffer, std::size_t header_pos,
                                      std::string_view section, std::string_view key) {
  const std::size_t close = header_pos + section.size() + 1;  // the header's "]"
  std::size_t line = NextLineStart(buffer, LineEnd(buffer, close));
  while (line < buffer.size()) {
    const std::size_t end = LineEnd(buffer, line);
    const std::string_view text = buffer.substr(line, end - line);
    if (IsHeaderLine(text)) return std::nullopt;
    if (text.size() > key.size() && text.starts_with(key) && text[key.size()] == '=') {
      return ValueSpan{line + key.size() + 1, end};
    }
    line = NextLineStart(buffer, end);
  }
  return std::nullopt;
}

std::optional<std::string_view> ReadSettingValue(std::string_view buffer, std::string_view section,
                                                 std::string_view key) {
  const auto header_pos = FindSectionHeader(buffer, section);
  if (!header_pos) return std::nullopt;
  const auto span = FindKeyValue(buffer, *header_pos, section, key);
  if (!span) return std::nullopt;
  return buffer.substr(span->begin, span->end - span->begin);
}

SettingWriteResult WriteSettingValue(std::string& buffer, std::string_view section,
                                     std::string_view key, std::string_view value) {
  const std::string header = Header(section);
  std::size_t search_from = 0;
  int header_appends = 0;
  int key_inserts = 0;
  while (true) {
    const auto header_pos = FindSectionFrom(buffer, header, search_from);
    if (!header_pos) {
      const std::size_t old_size = buffer.size();
      if (old_size > TextStart(buffer)) buffer += FileLineEnd(buffer);
      buffer += header;
      search_from = old_size;
      if (++header_appends >= kMaxHeaderAppends) return SettingWriteResult::kSectionLost;
      continue;
    }
    if (const auto span = FindKeyValue(buffer, *header_pos, section, key)) {
      buffer.replace(span->begin, span->end - span->begin, value);
      return SettingWriteResult::kWritten;
    }
    if (++key_inserts > kMaxKeyInserts) return SettingWriteResult::kSectionLost;
    // The new key line goes at the end of the header's line, and is set off from it by the
    // line end the header's line already has.
    const std::size_t header_end = LineEnd(buffer, *header_pos + header.size());
    const std::string_view header_line_end = LineEndAt(buffer, header_end);
    std::string key_line;
    key_line.reserve(key.size() + 3);
    key_line += header_line_end.empty() ? FileLineEnd(buffer) : header_line_end;
    key_line += key;
    key_line += '=';
    buffer.insert(header_end, key_line);
  }
}

}  // namespace brenvo
