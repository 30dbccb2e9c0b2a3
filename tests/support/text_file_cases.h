#ifndef BRENVO_TESTS_SUPPORT_TEXT_FILE_CASES_H_
#define BRENVO_TESTS_SUPPORT_TEXT_FILE_CASES_H_

// Files users and other programs leave in a folder a tool is pointed at: text in every
// encoding the tools meet, and files that are not text in any. Every tool that rewrites or
// imports files runs over all of them: a text file comes out right byte for byte, any other
// is left untouched and listed.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.h"
#include "encoding/gb18030.h"
#include "encoding/unicode_forms.h"

namespace brenvo::testing_support {

struct TextFileCase {
  std::string name;  // the file's name (its extension .txt, except the image)
  std::string bytes;
  bool text = false;    // false: the file must be refused and left as it was
  std::string content;  // the text (UTF-8) a text file holds
  // The bytes of a changed text in the file's own encoding, mark and all.
  std::function<std::string(std::string_view)> encode;
};

inline std::string Utf16Bytes(std::string_view text, bool big_endian) {
  std::string bytes;
  AppendUtf16Bytes(bytes, text, big_endian);
  return bytes;
}

inline std::vector<TextFileCase> TextFileCases() {
  const auto utf16le = [](std::string_view t) { return Utf16Bytes(t, false); };
  const auto utf16be = [](std::string_view t) { return Utf16Bytes(t, true); };
  const auto utf8 = [](std::string_view t) { return std::string(t); };
  const auto utf8_marked = [](std::string_view t) { return std::string(kUtf8Mark).append(t); };
  const auto gbk = [](std::string_view t) { return EncodeGb18030(t); };
  const auto text = [](std::string name, std::string content,
                       std::function<std::string(std::string_view)> encode) {
    TextFileCase c{std::move(name), encode(content), true, std::move(content), encode};
    return c;
  };
  const auto refused = [](std::string name, std::string bytes) {
    return TextFileCase{std::move(name), std::move(bytes), false, {}, {}};
  };
  static constexpr char kPng[] =
      "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0\x1f\xf3\xff"
      "a\0\0\0\x0cIDATx\x9c\x63\x60\x00\x00\x00\x02\x00\x01\xe2\x21\xbc\x33\0\0\0\0"
      "IEND\xae\x42\x60\x82";
  const std::string png(kPng, sizeof(kPng) - 1);
  return {
      text("utf16le.txt", "第一行汉字\r\n第二行 abc\r\n", utf16le),
      text("utf16be.txt", "第一行\n第二行 abc", utf16be),
      text("utf8mark.txt", "界面\r\n文字行\r\n", utf8_marked),
      text("utf8.txt", "界面行\n文字行\n", utf8),
      text("gbk.txt", "中文行\r\n第二行", gbk),
      text("empty.txt", "", gbk),
      refused("utf8stray.txt", "界面\r\n文字\x80行\r\n"),
      refused("gbkbad.txt", EncodeGb18030("中文行\r\n") + "\x81\x0D\x0A\xFF"),
      refused("image.png", png),
      refused("zero.txt", std::string("before\0after", 12)),
      refused("latin1.txt", "caf\xE9 \xE0 la cr\xE8me\r\n"),
  };
}

// Writes every case into `folder`; returns the paths in the table's order.
inline std::vector<std::filesystem::path> WriteTextFileCases(
    const std::filesystem::path& folder, const std::vector<TextFileCase>& cases) {
  std::vector<std::filesystem::path> paths;
  for (const TextFileCase& c : cases) {
    paths.push_back(folder / c.name);
    std::ofstream(paths.back(), std::ios::binary) << c.bytes;
  }
  return paths;
}

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_SUPPORT_TEXT_FILE_CASES_H_
