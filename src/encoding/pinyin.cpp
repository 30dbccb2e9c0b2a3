#include "encoding/pinyin.h"

#include <algorithm>
#include <cstddef>

#include "core/utf8.h"
#include "encoding/pinyin_table.h"

namespace brenvo {

std::string HanziPinyin(std::string_view character) {
  if (character.empty()) return std::string();
  std::size_t pos = 0;
  const char32_t c = DecodeUtf8At(character, pos);
  const PinyinEntry* begin = kPinyinEntries;
  const PinyinEntry* end = kPinyinEntries + kPinyinEntryCount;
  const PinyinEntry* it = std::lower_bound(
      begin, end, c, [](const PinyinEntry& entry, char32_t key) { return entry.character < key; });
  if (it == end || it->character != c) return std::string();
  return kPinyinSyllables[it->syllable];
}

}  // namespace brenvo
