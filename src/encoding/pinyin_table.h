#ifndef BRENVO_ENCODING_PINYIN_TABLE_H_
#define BRENVO_ENCODING_PINYIN_TABLE_H_

// The reading table generated at build time (tools/encoding_tables.cpp) from Unihan's
// kMandarin field: the first reading, without tone, of every character of GB2312's
// Chinese-character area, sorted by character.

#include <cstddef>
#include <cstdint>

namespace brenvo {

struct PinyinEntry {
  char32_t character;
  std::uint16_t syllable;  // index into kPinyinSyllables
};

extern const char* const kPinyinSyllables[];
extern const std::size_t kPinyinSyllableCount;
extern const PinyinEntry kPinyinEntries[];
extern const std::size_t kPinyinEntryCount;

}  // namespace brenvo

#endif  // BRENVO_ENCODING_PINYIN_TABLE_H_
