#include "composition/reference_scanner.h"

#include <cstring>

namespace brenvo {
namespace {

// 【 is E3 80 90 and 】 is E3 80 91 in UTF-8.
constexpr unsigned char kLead0 = 0xE3, kLead1 = 0x80, kOpen = 0x90, kClose = 0x91;
constexpr std::size_t kBracketBytes = 3;

// Position of the next 【 or 】 at or after `from`, or npos.
std::size_t FindBracket(std::string_view text, std::size_t from) {
  const char* data = text.data();
  const std::size_t size = text.size();
  while (from + kBracketBytes <= size) {
    const void* hit = std::memchr(data + from, kLead0, size - from - 2);
    if (hit == nullptr) return std::string_view::npos;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    const auto b1 = static_cast<unsigned char>(data[at + 1]);
    const auto b2 = static_cast<unsigned char>(data[at + 2]);
    if (b1 == kLead1 && (b2 == kOpen || b2 == kClose)) return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

bool IsOpen(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at + 2]) == kOpen;
}

}  // namespace

std::optional<ReferenceScanner::Reference> ReferenceScanner::Next() {
  for (;;) {
    std::size_t open = FindBracket(text_, pos_);
    while (open != std::string_view::npos && !IsOpen(text_, open)) {
      open = FindBracket(text_, open + kBracketBytes);
    }
    if (open == std::string_view::npos) {
      pos_ = text_.size();
      return std::nullopt;
    }
    const std::size_t name_start = open + kBracketBytes;
    const std::size_t next = FindBracket(text_, name_start);
    if (next == std::string_view::npos) {
      pos_ = text_.size();
      return std::nullopt;
    }
    if (IsOpen(text_, next) || next == name_start) {
      pos_ = next == name_start ? name_start : next;  // a stray or empty pair: look further
      continue;
    }
    pos_ = next + kBracketBytes;
    return Reference{open, pos_ - open, text_.substr(name_start, next - name_start)};
  }
}

bool ContainsTagBracket(std::string_view text) {
  return FindBracket(text, 0) != std::string_view::npos;
}

std::size_t CountTagBrackets(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = FindBracket(text, 0); at != std::string_view::npos;
       at = FindBracket(text, at + kBracketBytes)) {
    ++count;
  }
  return count;
}

}  // namespace brenvo
