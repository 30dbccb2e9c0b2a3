#ifndef BRENVO_MDB_MDB_LAYOUT_H_
#define BRENVO_MDB_MDB_LAYOUT_H_

// Byte layout of Jet 4 pages: little-endian helpers and the offsets the engine relies on.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brenvo::jet {

inline std::uint16_t U16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t U24(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (std::uint32_t(p[2]) << 16);
}
inline std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::uint64_t U64(const std::uint8_t* p) {
  return U32(p) | (std::uint64_t(U32(p + 4)) << 32);
}
inline void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Put64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Append16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Page types (first byte of a page).
inline constexpr std::uint8_t kPageHeader = 0x00;
inline constexpr std::uint8_t kPageData = 0x01;
inline constexpr std::uint8_t kPageTableDef = 0x02;
inline constexpr std::uint8_t kPageIndexNode = 0x03;
inline constexpr std::uint8_t kPageIndexLeaf = 0x04;
inline constexpr std::uint8_t kPageUsageMap = 0x05;

// Data pages.
inline constexpr std::size_t kDataFreeSpace = 2;
inline constexpr std::size_t kDataOwner = 4;
inline constexpr std::size_t kDataRowCount = 12;
inline constexpr std::size_t kDataRowOffsets = 14;
inline constexpr std::uint16_t kRowDeleted = 0x8000;
inline constexpr std::uint16_t kRowLookup = 0x4000;
inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
inline constexpr std::uint32_t kLvalOwner = 0x4C41564C;  // "LVAL"

// Table definitions (offsets in the definition assembled from its pages).
inline constexpr std::size_t kDefLength = 8;
inline constexpr std::size_t kDefRowCount = 16;
inline constexpr std::size_t kDefAutoNumber = 20;
inline constexpr std::size_t kDefAutoNumberFlag = 24;
inline constexpr std::size_t kDefTableType = 40;
inline constexpr std::size_t kDefMaxColumns = 41;
inline constexpr std::size_t kDefVarColumns = 43;
inline constexpr std::size_t kDefColumns = 45;
inline constexpr std::size_t kDefLogicalIndexes = 47;
inline constexpr std::size_t kDefRealIndexes = 51;
inline constexpr std::size_t kDefUsedPages = 55;
inline constexpr std::size_t kDefFreePages = 59;
inline constexpr std::size_t kDefFirstIndexCounts = 63;
inline constexpr std::size_t kRealIndexCountSize = 12;
inline constexpr std::size_t kColumnSize = 25;
inline constexpr std::size_t kRealIndexSize = 52;
inline constexpr std::size_t kLogicalIndexSize = 28;
inline constexpr std::size_t kDefContinuation = 8;  // bytes of header on each next page

// Index pages.
inline constexpr std::size_t kIndexFreeSpace = 2;
inline constexpr std::size_t kIndexOwner = 4;
inline constexpr std::size_t kIndexPrev = 12;
inline constexpr std::size_t kIndexNext = 16;
inline constexpr std::size_t kIndexTail = 20;  // last child not yet listed in a node
inline constexpr std::size_t kIndexPrefixLength = 24;
inline constexpr std::size_t kIndexBitmask = 0x1B;
inline constexpr std::size_t kIndexEntries = 0x1E0;

// Usage maps. A map that lists map pages holds at most 17 of them (enough for 2 GB); bytes
// past those are left over from earlier use of the row.
inline constexpr std::size_t kMapPageBits = (4096 - 4) * 8;
inline constexpr std::size_t kMaxMapPages = 17;

}  // namespace brenvo::jet

#endif  // BRENVO_MDB_MDB_LAYOUT_H_
