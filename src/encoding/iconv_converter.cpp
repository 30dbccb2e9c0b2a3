#include "encoding/iconv_converter.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace brenvo {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// Length of the UTF-8 sequence that a lead byte starts (1 for anything unexpected).
std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Runs iconv over the rest of the input, growing `out` as needed. Returns 0 when all input
// was consumed, otherwise the errno that stopped it (never E2BIG).
int Pump(iconv_t cd, const char*& in, std::size_t& in_left, std::string& out, std::size_t& used) {
  while (in_left > 0) {
    if (out.size() - used < 16) out.resize(out.size() * 2 + 64);
    char* in_ptr = const_cast<char*>(in);
    char* out_ptr = out.data() + used;
    std::size_t out_left = out.size() - used;
    const std::size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    const int error = errno;
    in = in_ptr;
    used = static_cast<std::size_t>(out_ptr - out.data());
    if (r != static_cast<std::size_t>(-1)) continue;
    if (error == E2BIG) {
      out.resize(out.size() * 2 + 64);
      continue;
    }
    return error;
  }
  return 0;
}

// Writes whatever a stateful charset needs to return to its initial state.
void Flush(iconv_t cd, std::string& out, std::size_t& used) {
  for (;;) {
    if (out.size() - used < 16) out.resize(out.size() * 2 + 64);
    char* out_ptr = out.data() + used;
    std::size_t out_left = out.size() - used;
    const std::size_t r = iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
    used = static_cast<std::size_t>(out_ptr - out.data());
    if (r != static_cast<std::size_t>(-1) || errno != E2BIG) return;
    out.resize(out.size() * 2 + 64);
  }
}

}  // namespace

std::string IconvCharsetName(std::string_view name) {
  if (EqualsNoCase(name, "JIS")) return "CP932";
  if (EqualsNoCase(name, "KSC")) return "CP949";
  return std::string(name);
}

IconvConverter::IconvConverter(std::string_view from, std::string_view to)
    : cd_(iconv_open(IconvCharsetName(to).c_str(), IconvCharsetName(from).c_str())) {}

IconvConverter::~IconvConverter() {
  if (ok()) iconv_close(cd_);
}

std::optional<std::string> IconvConverter::ConvertStrict(std::string_view bytes) {
  if (!ok()) return std::nullopt;
  if (bytes.empty()) return std::string();
  std::string out(bytes.size() + bytes.size() / 2 + 16, '\0');
  std::size_t used = 0;
  const char* in = bytes.data();
  std::size_t in_left = bytes.size();
  if (Pump(cd_, in, in_left, out, used) != 0) return std::nullopt;
  Flush(cd_, out, used);
  out.resize(used);
  return out;
}

std::string IconvConverter::DecodeLenient(std::string_view bytes) {
  std::string out;
  if (!ok() || bytes.empty()) return out;
  out.resize(bytes.size() + bytes.size() / 2 + 16);
  std::size_t used = 0;
  const char* in = bytes.data();
  std::size_t in_left = bytes.size();
  while (Pump(cd_, in, in_left, out, used) != 0) {
    // Invalid or cut-off sequence: one replacement for its first byte, then resynchronise.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.resize(used);
    out.append(kReplacementUtf8);
    used = out.size();
    ++in;
    --in_left;
  }
  Flush(cd_, out, used);
  out.resize(used);
  return out;
}

std::string IconvConverter::EncodeLenient(std::string_view utf8, std::string_view substitute) {
  std::string out;
  if (!ok() || utf8.empty()) return out;
  out.resize(utf8.size() + 16);
  std::size_t used = 0;
  const char* in = utf8.data();
  std::size_t in_left = utf8.size();
  while (Pump(cd_, in, in_left, out, used) != 0) {
    // The input is valid UTF-8, so this character is one the target cannot write.
    out.resize(used);
    out.append(substitute);
    used = out.size();
    const std::size_t skip = std::min(Utf8SequenceLength(static_cast<unsigned char>(*in)), in_left);
    in += skip;
    in_left -= skip;
  }
  Flush(cd_, out, used);
  out.resize(used);
  return out;
}

}  // namespace brenvo
