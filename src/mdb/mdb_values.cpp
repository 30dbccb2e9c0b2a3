// Values given for a column: texts converted to the column's type, and the stored bytes of
// the fixed-size types.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "mdb/mdb_internal.h"
#include "mdb/mdb_layout.h"
#include "mdb/mdb_sort_order.h"
#include "mdb/mdb_text.h"

namespace brenvo::jet {
namespace {

// Strips spaces, tabs, CR and LF from both ends. An all-blank text gives an empty result, which
// the numeric parsers below refuse.
std::string Trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// A leading '+' is skipped because from_chars refuses it, and the whole trimmed text must be
// consumed, so "12abc" fails. Otherwise strtod is tried, and any whole value is accepted: "12.0"
// gives 12, "1e3" gives 1000 and "12.5" fails. The 9.2e18 bound keeps the cast below within int64.
bool ParseInteger(const std::string& text, std::int64_t* out) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  const char* begin = t.data() + (t[0] == '+' ? 1 : 0);
  auto [ptr, ec] = std::from_chars(begin, t.data() + t.size(), *out);
  if (ec == std::errc() && ptr == t.data() + t.size()) return true;
  // "12.0" and the like: a whole number written as a decimal.
  double d = 0;
  char* end = nullptr;
  d = std::strtod(t.c_str(), &end);
  if (end != t.c_str() + t.size() || !std::isfinite(d) || d != std::floor(d) ||
      std::fabs(d) > 9.2e18) {
    return false;
  }
  *out = static_cast<std::int64_t>(d);
  return true;
}

// The whole trimmed text must be read by strtod. Infinities and NaN are refused, so "inf" and
// "1e999" both fail.
bool ParseDouble(const std::string& text, double* out) {
  const std::string t = Trimmed(text);
  if (t.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(t.c_str(), &end);
  return end == t.c_str() + t.size() && std::isfinite(*out);
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]" or "YYYY/MM/DD ..." to days since 1899-12-30.
bool ParseDateTime(const std::string& text, double* out) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep1 = 0, sep2 = 0;
  const std::string t = Trimmed(text);
  // n counts the fields matched. It is 5 for a date alone, 7 with HH:MM and 8 with seconds. An
  // hour without minutes (n == 6) is refused, and both separators must be the same, either '-' or
  // '/'.
  int n = std::sscanf(t.c_str(), "%d%c%d%c%d %d:%d:%d", &y, &sep1, &mo, &sep2, &d, &h, &mi, &s);
  if (n < 5 || sep1 != sep2 || (sep1 != '-' && sep1 != '/') || mo < 1 || mo > 12 || d < 1 ||
      d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || n == 6) {
    return false;
  }
  // Days from civil (Howard Hinnant's algorithm), then shifted to the 1899-12-30 epoch.
  const int yy = y - (mo <= 2 ? 1 : 0);
  // Trace for 2000-03-01: yy 2000, era 5, yoe 0, doy 0, doe 0. That gives days = 730485 − 719468 +
  // 25569 = 36586. 719468 moves the count to 1970-01-01, and 25569 is that day's number from
  // 1899-12-30.
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = static_cast<long long>(era) * 146097 + doe - 719468 + 25569;
  // 18:00:00 gives 0.75. For 1899-12-29 12:00, days is −1 and the stored value is −1.5.
  const double fraction = (h * 3600 + mi * 60 + s) / 86400.0;
  // Before the epoch the time of day still counts forward from midnight.
  *out = days >= 0 ? days + fraction : days - fraction;
  return true;
}

// Money from decimal text, exactly: ten-thousandths, rounded half away from zero.
bool ParseMoney(const std::string& text, std::int64_t* out) {
  std::string t = Trimmed(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.erase(0, 1);
  }
  // scaled keeps at most four decimals. decimals is −1 until a '.' is seen, then counts the digits
  // after it. The fifth decimal only sets round_up, and later digits are ignored. Trace: "1.23456"
  // gives 12345, the '6' rounds it up to 12346, and "12" is padded to 120000.
  std::uint64_t scaled = 0;
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(INT64_MAX);
  int decimals = -1;
  bool round_up = false, any = false;
  for (char c : t) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      any = true;
      if (decimals >= 4) {
        if (decimals == 4) round_up = c >= '5';
        ++decimals;
        continue;
      }
      // Checked before each multiply, so scaled never wraps. A second '.' or any other character
      // refuses the text.
      if (scaled > kLimit / 10) return false;
      scaled = scaled * 10 + static_cast<unsigned>(c - '0');
      if (decimals >= 0) ++decimals;
    } else {
      return false;
    }
  }
  // A sign or a '.' with no digits is refused.
  if (!any) return false;
  for (int d = std::max(decimals, 0); d < 4; ++d) {
    if (scaled > kLimit / 10) return false;
    scaled *= 10;
  }
  if (round_up) ++scaled;
  // Rounding up can pass the limit, so the check comes after it. The negative side therefore stops
  // at −INT64_MAX.
  if (scaled > kLimit) return false;
  *out = negative ? -static_cast<std::int64_t>(scaled) : static_cast<std::int64_t>(scaled);
  return true;
}

bool ParseBoolean(const std::string& text, bool* out) {
  const std::string t = Trimmed(text);
  // Only these exact spellings match after trimming. "-1" counts as true, and other case mixes
  // such as "tRUE" fail.
  static const char* kTrue[] = {"1", "-1", "true", "True", "TRUE", "yes", "Yes", "真"};
  static const char* kFalse[] = {"0", "false", "False", "FALSE", "no", "No", "假", ""};
  for (const char* k : kTrue) {
    if (t == k) return *out = true, true;
  }
  for (const char* k : kFalse) {
    if (t == k) return *out = false, true;
  }
  return false;
}

// Hex digits may sit anywhere. Only braces, dashes and spaces may appear among them, and exactly
// 32 digits are needed. The text is not trimmed, so a tab fails.
bool ParseGuid(const std::string& text, std::uint8_t out[16]) {
  std::string hex;
  for (char c : text) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      hex += c;
    } else if (c != '{' && c != '}' && c != '-' && c != ' ') {
      return false;
    }
  }
  if (hex.size() != 32) return false;
  std::uint8_t raw[16];
  for (int i = 0; i < 16; ++i)
    raw[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  // The first three groups are stored little-endian.
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  // Example: a text starting "00112233-4455-6677-" stores 33 22 11 00 55 44 77 66, then the last
  // eight bytes in the order written.
  for (int i = 0; i < 16; ++i) out[i] = raw[order[i]];
  return true;
}

// Decimal text to Jet's numeric form: sign byte, then a 128-bit magnitude as four 32-bit
// little-endian words, most significant word first.
bool EncodeNumeric(const std::string& text, const MdbColumn& col, std::uint8_t out[17]) {
  std::string t = Trimmed(text);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.erase(0, 1);
  }
  std::string digits;
  int decimals = -1;
  for (char c : t) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9') {
      digits += c;
      if (decimals >= 0) ++decimals;
    } else {
      return false;
    }
  }
  if (digits.empty()) return false;
  if (decimals < 0) decimals = 0;
  // Trace: "12.345" at scale 2 drops the '5' and rounds "1234" up to "1235". "9.99" at scale 1
  // carries to "100", which reads as 10.0. ".5" at scale 0 becomes "1".
  while (decimals > col.scale) {  // round half away from zero to the column's scale
    const bool up = digits.back() >= '5';
    digits.pop_back();
    --decimals;
    if (up) {
      int i = static_cast<int>(digits.size()) - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits.insert(digits.begin(), '1');
      }
    }
    // When the only digit is dropped without rounding up, as with ".4" at scale 0, a zero keeps
    // one digit for the steps below.
    if (digits.empty()) digits.push_back('0');
  }
  // Pads to the scale, so "7" at scale 2 becomes "700".
  while (decimals < col.scale) {
    digits += '0';
    ++decimals;
  }
  // Leading zeros are stripped, keeping one digit. Precision then counts significant digits after
  // scaling, so "123.45" at scale 2 needs precision 5.
  std::size_t lead = 0;
  while (lead + 1 < digits.size() && digits[lead] == '0') ++lead;
  digits = digits.substr(lead);
  if (col.precision > 0 && static_cast<int>(digits.size()) > col.precision) return false;
  std::uint32_t words[4] = {0, 0, 0, 0};  // most significant first
  // Multiplies the four words by 10 and adds the digit, carrying from word 3, the least
  // significant. A carry left at the end means the value exceeds 128 bits.
  for (char c : digits) {
    std::uint64_t carry = static_cast<std::uint64_t>(c - '0');
    for (int w = 3; w >= 0; --w) {
      std::uint64_t cur = static_cast<std::uint64_t>(words[w]) * 10 + carry;
      words[w] = static_cast<std::uint32_t>(cur);
      carry = cur >> 32;
    }
    if (carry != 0) return false;
  }
  // Zero never gets the sign bit, so "-0.00" is stored the same as "0".
  out[0] = negative && digits != "0" ? 0x80 : 0x00;
  for (int w = 0; w < 4; ++w) Put32(out + 1 + 4 * w, words[w]);
  return true;
}

}  // namespace

// Text and binary values carry their raw bytes in text. Other kinds are rendered by ToText.
std::string ValueText(const MdbValue& v) {
  return v.kind == MdbValue::Kind::kText || v.kind == MdbValue::Kind::kBinary ? v.text : v.ToText();
}

// Converts a value for a column of a fixed-size type (booleans give one byte, 0 or 1) into
// its stored bytes at `f`; false with the reason when it does not fit.
bool EncodeFixedValue(const MdbColumn& col, const MdbValue& v, std::uint8_t* f,
                      std::string* error) {
  auto bad = [&](const std::string& what) {
    return Fail(error, "列“" + col.name + "”：“" + ValueText(v) + "”" + what);
  };
  std::int64_t i = 0;
  double d = 0;
  // Text goes through ParseInteger, and doubles are bounded first, then rounded half away from
  // zero by llround. Every other kind uses v.integer as stored.
  auto as_integer = [&](std::int64_t lo, std::int64_t hi) {
    if (v.kind == MdbValue::Kind::kText) {
      if (!ParseInteger(v.text, &i)) return bad("不是整数");
    } else if (v.kind == MdbValue::Kind::kDouble) {
      if (!std::isfinite(v.number) || std::fabs(v.number) > 9.2e18) return bad("超出范围");
      i = std::llround(v.number);
    } else {
      i = v.integer;
    }
    if (i < lo || i > hi) return bad("超出范围");
    return true;
  };
  // Money becomes ten-thousandths divided out. Only a text value can fail here.
  auto as_double = [&] {
    if (v.kind == MdbValue::Kind::kText) {
      if (!ParseDouble(v.text, &d)) return bad("不是数字");
    } else if (v.kind == MdbValue::Kind::kDouble || v.kind == MdbValue::Kind::kDateTime) {
      d = v.number;
    } else if (v.kind == MdbValue::Kind::kMoney) {
      d = static_cast<double>(v.integer) / 10000.0;
    } else {
      d = static_cast<double>(v.integer);
    }
    return true;
  };
  switch (col.type) {
    case MdbType::kBoolean: {
      // Kinds other than text and double use v.integer, any non-zero being true. The byte written
      // is 0 or 1, and EncodeRow turns it into the null-mask bit.
      bool b = v.integer != 0;
      if (v.kind == MdbValue::Kind::kText && !ParseBoolean(v.text, &b)) return bad("不是是/否值");
      if (v.kind == MdbValue::Kind::kDouble) b = v.number != 0;
      f[0] = b ? 1 : 0;
      return true;
    }
    case MdbType::kByte:
      if (!as_integer(0, 255)) return false;
      f[0] = static_cast<std::uint8_t>(i);
      break;
    case MdbType::kInteger:
      if (!as_integer(-32768, 32767)) return false;
      Put16(f, static_cast<std::uint32_t>(i));
      break;
    case MdbType::kLong:
      if (!as_integer(INT32_MIN, INT32_MAX)) return false;
      Put32(f, static_cast<std::uint32_t>(i));
      break;
    case MdbType::kMoney: {
      std::int64_t scaled = 0;
      if (v.kind == MdbValue::Kind::kMoney) {
        scaled = v.integer;
      } else if (v.kind == MdbValue::Kind::kText) {
        if (!ParseMoney(v.text, &scaled)) return bad("不是金额");
      } else {
        if (!as_double()) return false;
        // The bound keeps d * 10000 below 9.2e18, inside int64. For example, 1.5 is stored as
        // 15000.
        if (std::fabs(d) > 9.2e14) return bad("超出范围");
        scaled = std::llround(d * 10000.0);
      }
      Put64(f, static_cast<std::uint64_t>(scaled));
      break;
    }
    case MdbType::kSingle: {
      if (!as_double()) return false;
      float x = static_cast<float>(d);
      std::uint32_t bits;
      std::memcpy(&bits, &x, 4);
      Put32(f, bits);
      break;
    }
    case MdbType::kDouble:
    case MdbType::kDateTime: {
      // A date text is tried in the date formats first, then as a plain day count such as
      // "36586.5".
      if (col.type == MdbType::kDateTime && v.kind == MdbValue::Kind::kText) {
        if (!ParseDateTime(v.text, &d) && !ParseDouble(v.text, &d)) return bad("不是日期");
      } else if (!as_double()) {
        return false;
      }
      std::uint64_t bits;
      std::memcpy(&bits, &d, 8);
      Put64(f, bits);
      break;
    }
    case MdbType::kGuid:
      if (!ParseGuid(ValueText(v), f)) return bad("不是 GUID");
      break;
    case MdbType::kNumeric:
      if (!EncodeNumeric(ValueText(v), col, f)) return bad("不是放得下的数字");
      break;
    default:
      // Text, memo, binary, OLE and any other type end here.
      return Fail(error, "列“" + col.name + "”不是定长类型");
  }
  return true;
}

bool IsFixedSizeType(MdbType type) {
  switch (type) {
    case MdbType::kBoolean:
    case MdbType::kByte:
    case MdbType::kInteger:
    case MdbType::kLong:
    case MdbType::kMoney:
    case MdbType::kSingle:
    case MdbType::kDouble:
    case MdbType::kDateTime:
    case MdbType::kGuid:
    case MdbType::kNumeric:
      return true;
    default:
      return false;
  }
}

// A dry run of the conversion into a scratch buffer larger than the widest fixed field, the
// 17-byte numeric. Nulls and types that are not fixed-size pass unchecked.
bool CheckValue(const MdbColumn& col, const MdbValue& value, std::string* why) {
  if (value.IsNull() || !IsFixedSizeType(col.type)) return true;
  std::uint8_t scratch[32] = {};
  return EncodeFixedValue(col, value, scratch, why);
}

}  // namespace brenvo::jet

namespace brenvo::jet {

// Appends a comparable form of a value to key and returns false, appending nothing, for a null.
// Each part carries a kind tag: 'n' number, 't' text sort key, 's' raw text, 'b' other bytes.
bool AppendMatchKey(const MdbColumn& col, const MdbValue& value, std::string* key) {
  if (value.IsNull()) return false;
  std::string part;
  switch (value.kind) {
    case MdbValue::Kind::kBoolean:
    case MdbValue::Kind::kInteger:
      part = "n" + std::to_string(value.integer);
      break;
    case MdbValue::Kind::kMoney:
    case MdbValue::Kind::kDouble:
    case MdbValue::Kind::kDateTime: {
      const double d = value.kind == MdbValue::Kind::kMoney
                           ? static_cast<double>(value.integer) / 10000.0
                           : value.number;
      // Numbers are normalized so that kinds compare equal. The integer 5, the double 5.0 and
      // money stored as 50000 all give "n5", while 2.5 gives "n2.5" through %.17g.
      if (d == std::floor(d) && std::fabs(d) < 9.2e18) {
        part = "n" + std::to_string(static_cast<std::int64_t>(d));
      } else {
        char buf[40];
        std::snprintf(buf, sizeof buf, "n%.17g", d);
        part = buf;
      }
      break;
    }
    case MdbValue::Kind::kText: {
      std::string why;
      const std::string text = ValueText(value);
      // Text in a text or memo column uses the general sort key of its UTF-16 form, cut to the
      // text column's capacity. When that key cannot be made, or the column has another type, the
      // raw text is used.
      if ((col.type == MdbType::kText || col.type == MdbType::kMemo) &&
          AppendGeneralTextKey(
              EncodeUtf16Le(text, col.type == MdbType::kText
                                      ? static_cast<std::size_t>(col.TextCapacity())
                                      : 0),
              true, &part, &why)) {
        part.insert(0, "t");
      } else {
        part = "s" + text;  // compared as it is
      }
      break;
    }
    default:
      part = "b" + value.text;
      break;
  }
  // Each part after its length, so that parts cannot run into each other.
  const std::uint32_t size = static_cast<std::uint32_t>(part.size());
  // The 4-byte length goes in native byte order.
  key->append(reinterpret_cast<const char*>(&size), sizeof size);
  *key += part;
  return true;
}

}  // namespace brenvo::jet
