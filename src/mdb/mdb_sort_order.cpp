// Text keys in the General sort order, from the code table compiled in from
// data/jet_general_sort_order.txt.

#include "mdb/mdb_sort_order.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace brenvo::jet {

// The code table lines that Table() parses in order, one line per character or per run of
// characters; the count bounds that loop.
extern const char* const kGeneralSortOrderLines[];
extern const std::size_t kGeneralSortOrderLineCount;

namespace {

// Every later part of a key is opened by one or two of these, and the key itself is closed by
// kEndKey.
constexpr std::uint8_t kEndText = 0x01;      // closes the text bytes and each later part
constexpr std::uint8_t kEndKey = 0x00;       // closes the key
constexpr std::uint8_t kExtraFiller = 0x02;  // extra code of a character that has none
// Third byte of each four-byte entry in the unprintable part, after the two position bytes and
// before the character's own code.
constexpr std::uint8_t kUnprintableMark = 0x06;
constexpr std::uint8_t kFlagByte = 0x80;  // flag codes: three two-bit codes per byte
// Stored in CharCodes::code for 'z' lines ("1" gives kFlagOne, "2" gives kFlagTwo); trailing
// kFlagTwo codes are dropped before packing.
constexpr std::uint8_t kFlagOne = 0x02, kFlagTwo = 0x03;
constexpr std::uint8_t kFlagsEnd[] = {0xFF, 0x02, 0x80, 0xFF, 0x80};
// Written after kFlagsEnd only when an unprintable part follows.
constexpr std::uint8_t kFlagsBeforeUnprintable = 0xFF;

// kMissing marks a slot that no line filled. ParseLine refuses a second line for a filled slot,
// and GeneralSortOrderTableIsWhole reports any non-surrogate slot still missing. The line letters
// are '-', 's', 'i', 'u', 'm' and 'z', in the order listed here.
enum class Kind : std::uint8_t {
  kMissing,
  kIgnored,
  kSimple,
  kInternational,
  kUnprintable,
  kModifier,
  kFlagged,
};

// A character's codes: text_size and extra_size say how many bytes of text and extra are in use,
// with zero meaning none.
struct CharCodes {
  Kind kind = Kind::kMissing;
  std::uint8_t text_size = 0;
  std::uint8_t extra_size = 0;
  std::uint8_t text[4] = {};
  std::uint8_t extra[2] = {};
  std::uint8_t code = 0;  // unprintable code, modifier, or flag code
};

// One slot per UTF-16 code unit 0x0000–0xFFFF, indexed by the unit itself.
struct CodeTable {
  std::vector<CharCodes> chars = std::vector<CharCodes>(0x10000);
  std::string fault;  // the first line that could not be read
};

// Reads pairs of hex digits into out; "0A1B" gives {0x0A, 0x1B} with size 2. It refuses an empty
// string, an odd length or more bytes than room, and out may be partly written when it fails.
bool ParseHex(std::string_view s, std::uint8_t* out, std::size_t room, std::uint8_t* size) {
  if (s.empty() || s.size() % 2 != 0 || s.size() / 2 > room) return false;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    auto [p, ec] = std::from_chars(s.data() + i, s.data() + i + 2, out[i / 2], 16);
    if (ec != std::errc() || p != s.data() + i + 2) return false;
  }
  *size = static_cast<std::uint8_t>(s.size() / 2);
  return true;
}

// The bytes `k` steps after `bytes`, read as one big-endian number; false when it overflows.
bool Advance(std::uint8_t* bytes, std::size_t size, std::uint32_t k) {
  // The carry starts as k and is added from the last byte backwards; {0x41, 0xFF} advanced by 1
  // becomes {0x42, 0x00}.
  std::uint64_t carry = k;
  for (std::size_t i = size; i-- > 0 && carry != 0;) {
    const std::uint64_t sum = bytes[i] + carry;
    bytes[i] = static_cast<std::uint8_t>(sum & 0xFF);
    carry = sum >> 8;
  }
  return carry == 0;
}

// A line is "start[+count] kind fields…", with start in hex and count in decimal, split on single
// spaces, so a doubled space yields an empty field and the line fails.
bool ParseLine(std::string_view line, CodeTable* table) {
  std::vector<std::string_view> fields;
  // Because of `<=`, a final space still yields an empty last field, and an empty line yields one
  // empty field.
  for (std::size_t at = 0; at <= line.size();) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() < 2 || fields[1].size() != 1) return false;
  std::string_view first = fields[0];
  std::uint32_t count = 1;
  if (const std::size_t plus = first.find('+'); plus != std::string_view::npos) {
    auto [p, ec] = std::from_chars(first.data() + plus + 1, first.data() + first.size(), count);
    if (ec != std::errc() || p != first.data() + first.size() || count == 0) return false;
    first = first.substr(0, plus);
  }
  std::uint32_t start = 0;
  auto [p, ec] = std::from_chars(first.data(), first.data() + first.size(), start, 16);
  // "FFFF+1" passes but "FFFF+2" would run past the table and is refused.
  if (ec != std::errc() || p != first.data() + first.size() || start + count > 0x10000) {
    return false;
  }
  CharCodes c;
  std::uint8_t size = 0;
  const char kind = fields[1][0];
  const std::size_t n = fields.size();
  switch (kind) {
    case '-':
      c.kind = Kind::kIgnored;
      if (n != 2) return false;
      break;
    case 's':
      c.kind = Kind::kSimple;
      if (n != 3 || !ParseHex(fields[2], c.text, sizeof c.text, &c.text_size)) return false;
      break;
    case 'i':
      c.kind = Kind::kInternational;
      if (n != 4 || !ParseHex(fields[2], c.text, sizeof c.text, &c.text_size) ||
          !ParseHex(fields[3], c.extra, sizeof c.extra, &c.extra_size)) {
        return false;
      }
      break;
    case 'u':
    case 'm':
      c.kind = kind == 'u' ? Kind::kUnprintable : Kind::kModifier;
      if (n != 3 || !ParseHex(fields[2], &c.code, 1, &size)) return false;
      break;
    case 'z':
      c.kind = Kind::kFlagged;
      if (n != 5 || !ParseHex(fields[2], c.text, sizeof c.text, &c.text_size) ||
          (fields[3] != "-" && !ParseHex(fields[3], c.extra, sizeof c.extra, &c.extra_size)) ||
          (fields[4] != "1" && fields[4] != "2")) {
        return false;
      }
      c.code = fields[4] == "1" ? kFlagOne : kFlagTwo;
      break;
    default:
      return false;
  }
  // Only these kinds may cover a run of characters, since only simple text bytes and unprintable
  // codes are stepped along the run.
  if (count > 1 && c.kind != Kind::kIgnored && c.kind != Kind::kSimple &&
      c.kind != Kind::kUnprintable) {
    return false;
  }
  // Each character of a run gets a copy of the line's codes, advanced by its offset; "0041+3 s
  // 0A10" gives U+0041 0A10, U+0042 0A11 and U+0043 0A12.
  for (std::uint32_t k = 0; k < count; ++k) {
    CharCodes& target = table->chars[start + k];
    if (target.kind != Kind::kMissing) return false;  // listed twice
    target = c;
    if (k == 0) continue;
    const bool fits = c.kind == Kind::kSimple        ? Advance(target.text, target.text_size, k)
                      : c.kind == Kind::kUnprintable ? Advance(&target.code, 1, k)
                                                     : true;
    if (!fits) return false;
  }
  return true;
}

// Built on the first call; parsing stops at the first bad line, whose text goes into fault, and
// the slots filled before it remain.
const CodeTable& Table() {
  static const CodeTable table = [] {
    CodeTable t;
    for (std::size_t i = 0; i < kGeneralSortOrderLineCount; ++i) {
      if (!ParseLine(kGeneralSortOrderLines[i], &t)) {
        t.fault =
            std::string("“常规”排序次序的代码表在“") + kGeneralSortOrderLines[i] + "”处已损坏";
        break;
      }
    }
    return t;
  }();
  return table;
}

bool IsSurrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

}  // namespace

// The General id gets its name alone, other listed ids get their name followed by the decimal id
// in full-width parentheses (0x0804 adds "（2052）"), and unlisted ids get a prefix and the decimal
// id.
std::string SortOrderName(std::uint16_t sort_order) {
  struct Named {
    std::uint16_t id;
    const char* name;
  };
  static const Named kNames[] = {
      {0x0409, "常规"},           {0x0804, "中文（中华人民共和国）"},
      {0x0404, "中文（台湾）"},   {0x0C04, "中文（香港特别行政区）"},
      {0x1004, "中文（新加坡）"}, {0x1404, "中文（澳门特别行政区）"},
      {0x0411, "日语"},           {0x0412, "朝鲜语"},
  };
  for (const Named& n : kNames) {
    if (n.id == sort_order) {
      return sort_order == kGeneralSortOrder
                 ? std::string("常规")
                 : std::string(n.name) + "（" + std::to_string(sort_order) + "）";
    }
  }
  return "区域 " + std::to_string(sort_order);
}

bool GeneralSortOrderTableIsWhole(std::string* why) {
  const CodeTable& table = Table();
  if (!table.fault.empty()) {
    *why = table.fault;
    return false;
  }
  for (std::uint32_t u = 0; u < 0x10000; ++u) {
    const bool listed = table.chars[u].kind != Kind::kMissing;
    // Listed and surrogate must differ, so this one test catches both a listed surrogate and a
    // missing ordinary character; the first one in code order is reported with four hex digits.
    if (listed == IsSurrogate(u)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", u);
      *why = std::string("“常规”排序次序的代码表") +
             (listed ? "列出了代理字符 U+" : "缺少字符 U+") + hex;
      return false;
    }
  }
  return true;
}

bool AppendGeneralTextKey(std::string_view utf16le, bool ascending, std::string* key,
                          std::string* why) {
  const CodeTable& table = Table();
  if (!table.fault.empty()) {
    *why = table.fault;
    return false;
  }
  // Remembered so that the descending inversion touches only this key's bytes, not what `key` held
  // before.
  const std::size_t start = key->size();
  // A trailing odd byte is ignored.
  std::size_t units = std::min(utf16le.size() / 2, kMaxTextKeyUnits);
  // Trailing spaces are no part of a key: "stuff " and "stuff" are the same key.
  while (units > 0 && utf16le[2 * units - 2] == ' ' && utf16le[2 * units - 1] == '\0') --units;
  std::string extra;            // extra codes, one or more per character that has text bytes
  std::size_t extra_chars = 0;  // characters the extra codes account for
  std::size_t extra_lead = 0;   // a modifier that came before any extra code
  bool any_extra = false;
  std::string unprintable;
  std::string flags;
  std::size_t text_chars = 0;  // characters that gave text bytes so far
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t u =
        static_cast<unsigned char>(utf16le[2 * i]) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(utf16le[2 * i + 1])) << 8);
    if (IsSurrogate(u)) {
      *why = "文本键中有基本多文种平面以外的字符，不知道它在“常规”排序次序中的位置";
      return false;
    }
    const CharCodes& c = table.chars[u];
    // Count of text-giving characters before this one, which lines its extra code up with its text
    // bytes.
    const std::size_t position = text_chars;
    if (c.text_size > 0) {
      key->append(reinterpret_cast<const char*>(c.text), c.text_size);
      ++text_chars;
    }
    if (c.kind == Kind::kSimple || c.kind == Kind::kIgnored) continue;
    if (c.extra_size > 0 || c.kind == Kind::kModifier) {
      any_extra = true;
      // Characters with text but no extra code get a filler each, so the extra codes keep step
      // with the text: two plain letters followed by a character with extra 05 give 02 02 05.
      if (extra_chars < position) {
        extra.append(position - extra_chars, static_cast<char>(kExtraFiller));
        extra_chars = position;
      }
      if (c.extra_size > 0) {
        extra.append(reinterpret_cast<const char*>(c.extra), c.extra_size);
        ++extra_chars;
      } else if (!extra.empty()) {
        // A modifier with no extra of its own adds its code to the previous character's extra
        // byte, which may be a filler: "a" then a modifier with code 03 gives 02 + 03 = 05.
        extra.back() = static_cast<char>(static_cast<std::uint8_t>(extra.back()) + c.code);
      } else {
        extra.push_back(static_cast<char>(c.code));
        // A leading modifier's byte stands for no character, so extra_lead takes it out of
        // unprintable positions.
        extra_lead = 1;
      }
    }
    if (c.kind == Kind::kUnprintable) {
      // Where the character stands, counted in the extra codes written so far and those
      // still owed to the characters before it.
      const std::size_t at =
          any_extra ? extra.size() + (position - extra_chars) - extra_lead : position;
      // With no extra codes and two text characters before it, at = 2, mark = 7 + 8 = 15 | 0x8000
      // = 0x800F, and the entry is 80 0F 06 followed by the code.
      const std::uint32_t mark = (7 + 4 * static_cast<std::uint32_t>(at)) | 0x8000;
      unprintable.push_back(static_cast<char>((mark >> 8) & 0xFF));
      unprintable.push_back(static_cast<char>(mark & 0xFF));
      unprintable.push_back(static_cast<char>(kUnprintableMark));
      unprintable.push_back(static_cast<char>(c.code));
    }
    if (c.kind == Kind::kFlagged) flags.push_back(static_cast<char>(c.code));
  }
  key->push_back(static_cast<char>(kEndText));
  // Fillers (and zero codes) at the end of the extra codes say nothing.
  while (!extra.empty() && static_cast<std::uint8_t>(extra.back()) <= kExtraFiller)
    extra.pop_back();
  if (!extra.empty() || !unprintable.empty() || !flags.empty()) {
    *key += extra;
    if (!flags.empty() || !unprintable.empty()) {
      key->push_back(static_cast<char>(kEndText));
      key->push_back(static_cast<char>(kEndText));
      if (!flags.empty()) {
        while (!flags.empty() && static_cast<std::uint8_t>(flags.back()) == kFlagTwo) {
          flags.pop_back();
        }
        // Three two-bit codes go into each byte, high bits first, over kFlagByte; flags 2, 3, 2
        // give 0x80 | 0x20 | 0x0C | 0x02 = 0xAE.
        std::uint8_t byte = kFlagByte;
        int in_byte = 0;
        for (char f : flags) {
          byte |= static_cast<std::uint8_t>(static_cast<std::uint8_t>(f) << ((2 - in_byte) * 2));
          if (++in_byte == 3) {
            key->push_back(static_cast<char>(byte));
            byte = kFlagByte;
            in_byte = 0;
          }
        }
        // A partial last byte keeps zero codes in its unused low bits.
        if (in_byte > 0) key->push_back(static_cast<char>(byte));
        key->append(reinterpret_cast<const char*>(kFlagsEnd), sizeof kFlagsEnd);
        if (!unprintable.empty()) key->push_back(static_cast<char>(kFlagsBeforeUnprintable));
      }
      if (!unprintable.empty()) {
        key->push_back(static_cast<char>(kEndText));
        *key += unprintable;
      }
    }
  }
  if (!ascending) {
    // Added before inversion, so it becomes 0xFF, and the uninverted kEndKey below still closes
    // the key.
    key->push_back(static_cast<char>(kEndKey));
    for (std::size_t i = start; i < key->size(); ++i) (*key)[i] = static_cast<char>(~(*key)[i]);
  }
  key->push_back(static_cast<char>(kEndKey));
  return true;
}

}  // namespace brenvo::jet
