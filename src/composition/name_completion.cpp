#include "composition/name_completion.h"

#include <algorithm>

#include "composition/name_bracketing.h"
#include "core/utf8.h"
#include "encoding/pinyin.h"

namespace brenvo {
namespace {

std::u32string Keys(std::string_view text) {
  std::u32string keys;
  for (std::size_t pos = 0; pos < text.size();) {
    keys.push_back(CompletionKey(DecodeUtf8At(text, pos)));
  }
  return keys;
}

std::u32string BracketedKeys(std::string_view name) {
  std::u32string keys = Keys(name);
  keys.insert(keys.begin(), U'【');
  keys.push_back(U'】');
  return keys;
}

bool IsHan(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F);
}

}  // namespace

char32_t CompletionKey(char32_t c) {
  if (IsHan(c)) {
    std::string character;
    AppendUtf8(character, c);
    const std::string pinyin = HanziPinyin(character);
    if (!pinyin.empty()) return static_cast<char32_t>(pinyin[0]);
  }
  if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
  return c < 0x80 ? c : FoldCase(c);
}

CompletionIndex::CompletionIndex(std::vector<std::string> names) : names_(std::move(names)) {
  keys_.reserve(names_.size());
  for (const std::string& name : names_) keys_.push_back(BracketedKeys(name));
  sorted_.resize(names_.size());
  for (std::uint32_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
  std::stable_sort(sorted_.begin(), sorted_.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return keys_[a] < keys_[b]; });
}

std::vector<std::uint32_t> CompletionIndex::Complete(std::string_view fragment) const {
  const std::u32string wanted = Keys(fragment);
  // The names whose keys start with the fragment's form one run of the sorted order.
  const auto first = std::lower_bound(
      sorted_.begin(), sorted_.end(), wanted,
      [this](std::uint32_t i, const std::u32string& w) { return keys_[i] < w; });
  std::vector<std::uint32_t> found;
  for (auto it = first; it != sorted_.end(); ++it) {
    const std::u32string& key = keys_[*it];
    if (key.compare(0, wanted.size(), wanted) != 0) break;
    if (key.size() > wanted.size()) found.push_back(*it);
  }
  // Back into the candidates' order: a sort for a few, a sweep of marks for many.
  if (found.size() * 16 < names_.size()) {
    std::sort(found.begin(), found.end());
    return found;
  }
  std::vector<bool> marked(names_.size(), false);
  for (const std::uint32_t i : found) marked[i] = true;
  std::vector<std::uint32_t> ordered;
  ordered.reserve(found.size());
  for (std::uint32_t i = 0; i < marked.size(); ++i) {
    if (marked[i]) ordered.push_back(i);
  }
  return ordered;
}

std::vector<std::uint32_t> CompleteByScan(const std::vector<std::string>& names,
                                          std::string_view fragment) {
  const std::u32string wanted = Keys(fragment);
  std::vector<std::uint32_t> found;
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    const std::u32string key = BracketedKeys(names[i]);
    if (key.size() > wanted.size() && key.compare(0, wanted.size(), wanted) == 0) {
      found.push_back(i);
    }
  }
  return found;
}

}  // namespace brenvo
