#include "settings/settings_layout.h"

namespace brenvo {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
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

bool AtLineStart(std::string_view buffer, std::size_t pos) {
  return pos == 0 || (pos >= 2 && buffer[pos - 2] == '\r' && buffer[pos - 1] == '\n');
}

// Whether a section header line (CR LF "[" ... "]" CR LF, no CR LF inside) starts in
// [from, to).
bool HeaderLineBetween(std::string_view buffer, std::size_t from, std::size_t to) {
  std::size_t pos = from;
  while (true) {
    pos = buffer.find("\r\n[", pos);
    if (pos == std::string_view::npos || pos >= to) return false;
    const std::size_t line_end = buffer.find(kLineEnd, pos + 2);
    if (line_end != std::string_view::npos && buffer[line_end - 1] == ']') return true;
    pos += 2;
  }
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

}  // namespace

std::optional<std::size_t> FindSectionHeader(std::string_view buffer, std::string_view section,
                                             std::size_t from) {
  return FindSectionFrom(buffer, Header(section), from);
}

std::optional<ValueSpan> FindKeyValue(std::string_view buffer, std::size_t header_pos,
                                      std::string_view section, std::string_view key) {
  const std::size_t close = header_pos + section.size() + 1;  // the header's "]"
  std::string needle;
  needle.reserve(key.size() + 3);
  needle += kLineEnd;
  needle += key;
  needle += '=';
  const std::size_t hit = buffer.find(needle, close);
  if (hit == std::string_view::npos) return std::nullopt;
  if (HeaderLineBetween(buffer, close, hit)) return std::nullopt;
  ValueSpan span;
  span.begin = hit + needle.size();
  const std::size_t line_end = buffer.find(kLineEnd, span.begin);
  span.end = line_end == std::string_view::npos ? buffer.size() : line_end;
  return span;
}

std::optional<std::string_view> ReadSettingValue(std::string_view buffer,
                                                 std::string_view section,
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
      if (!buffer.empty()) buffer += kLineEnd;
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
    std::string key_line;
    key_line.reserve(key.size() + 3);
    key_line += kLineEnd;
    key_line += key;
    key_line += '=';
    buffer.insert(*header_pos + header.size(), key_line);
  }
}

}  // namespace brenvo
