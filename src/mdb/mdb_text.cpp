#include "mdb/mdb_text.h"

#include <cstdint>

#include "core/utf8.h"

namespace brenvo {
namespace {

void AppendUnits(std::string& out, const std::u16string& units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
      AppendUtf8(out, c);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacementChar);
    } else {
      AppendUtf8(out, u);
    }
  }
}

}  // namespace

std::string DecodeJetText(std::string_view bytes) {
  std::u16string units;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
    bool compressed = true;
    std::size_t i = 2;
    while (i < bytes.size()) {
      if (byte(i) == 0) {
        compressed = !compressed;
        ++i;
      } else if (compressed) {
        units.push_back(byte(i));
        ++i;
      } else if (i + 1 < bytes.size()) {
        units.push_back(static_cast<char16_t>(byte(i) | (byte(i + 1) << 8)));
        i += 2;
      } else {
        break;
      }
    }
  } else {
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(byte(i) | (byte(i + 1) << 8)));
    }
  }
  std::string out;
  out.reserve(units.size() * 2);
  AppendUnits(out, units);
  return out;
}

std::string EncodeUtf16Le(std::string_view utf8, std::size_t max_units) {
  std::string out;
  out.reserve(utf8.size() * 2);
  std::size_t pos = 0;
  std::size_t units = 0;
  while (pos < utf8.size()) {
    char32_t c = DecodeUtf8At(utf8, pos);
    if (c >= 0x10000) {
      if (max_units != 0 && units + 2 > max_units) break;
      char32_t v = c - 0x10000;
      char16_t hi = static_cast<char16_t>(0xD800 + (v >> 10));
      char16_t lo = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
      out.push_back(static_cast<char>(hi & 0xFF));
      out.push_back(static_cast<char>(hi >> 8));
      out.push_back(static_cast<char>(lo & 0xFF));
      out.push_back(static_cast<char>(lo >> 8));
      units += 2;
    } else {
      if (max_units != 0 && units + 1 > max_units) break;
      out.push_back(static_cast<char>(c & 0xFF));
      out.push_back(static_cast<char>((c >> 8) & 0xFF));
      units += 1;
    }
  }
  return out;
}

std::string CompressJetText(std::string_view utf16le) {
  const std::size_t n = utf16le.size() / 2;
  auto lo = [&](std::size_t i) { return static_cast<unsigned char>(utf16le[2 * i]); };
  auto hi = [&](std::size_t i) { return static_cast<unsigned char>(utf16le[2 * i + 1]); };
  for (std::size_t i = 0; i < n; ++i) {
    if (lo(i) == 0) return std::string(utf16le);
  }
  std::string out = "\xFF\xFE";
  bool compressed = true;
  for (std::size_t i = 0; i < n; ++i) {
    const bool narrow = hi(i) == 0;
    if (narrow != compressed) {
      // Switching costs a byte each way; a single narrow character between wide ones
      // is cheaper left wide.
      const bool worth = !narrow || (i + 1 < n && hi(i + 1) == 0) || i + 1 == n;
      if (worth) {
        out.push_back('\0');
        compressed = narrow;
      }
    }
    if (compressed) {
      out.push_back(static_cast<char>(lo(i)));
    } else {
      out.push_back(static_cast<char>(lo(i)));
      out.push_back(static_cast<char>(hi(i)));
    }
  }
  if (out.size() >= utf16le.size()) return std::string(utf16le);
  return out;
}

}  // namespace brenvo
