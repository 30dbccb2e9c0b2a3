#include "core/split_text.h"

namespace brenvo {

std::vector<std::string_view> SplitTextViews(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> items;
  if (text.empty()) return items;
  if (separator.empty()) {
    items.push_back(text);
    return items;
  }
  // UTF-8 is self-synchronising: a valid separator never matches inside a character.
  std::size_t start = 0;
  for (;;) {
    const std::size_t hit = text.find(separator, start);
    if (hit == std::string_view::npos) break;
    items.push_back(text.substr(start, hit - start));
    start = hit + separator.size();
  }
  if (start < text.size()) items.push_back(text.substr(start));
  return items;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
  std::vector<std::string> items;
  for (std::string_view item : SplitTextViews(text, separator)) items.emplace_back(item);
  return items;
}

std::string JoinText(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(items[i]);
  }
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) return std::string(text);
  std::size_t start = 0;
  for (;;) {
    const std::size_t hit = text.find(from, start);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(start, hit - start));
    out.append(to);
    start = hit + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace brenvo
