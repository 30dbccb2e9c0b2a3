#ifndef BRENVO_COMPOSITION_HANZI_TABLES_H_
#define BRENVO_COMPOSITION_HANZI_TABLES_H_

// The character tables that random Chinese text draws from, by the index an element stores:
//   0  the 498 most frequent characters ("最常用(500字)")
//   1  the 2500 常用字 of the 1988 现代汉语常用字表, in the list's order
//   2  the 1000 次常用字 of the same list, in its order
//   3  table 1 followed by table 2
//   4  the first 400 characters of the 百家姓 (郁 occurs twice)
//   5  零 to 十
//   6  零 to 十 followed by 百千万亿

#include <string_view>

namespace brenvo {

inline constexpr int kHanziTableCount = 7;

// The characters of table `index`, one code point each, in table order. An index outside
// 0..6 gives table 0. Tables 1 to 3 come from data/common_hanzi_1988.txt when the library
// is built; without that file they are empty.
std::u32string_view HanziTable(int index);

}  // namespace brenvo

#endif  // BRENVO_COMPOSITION_HANZI_TABLES_H_
