// The settings store on any file: every key of every section reads, a write changes only the
// bytes of its value (or adds its key or section, keeping the old bytes around it), and the
// value written reads back.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "encoding/text_encoding.h"
#include "fuzz/fuzz_support.h"
#include "settings/settings_layout.h"
#include "settings/settings_store.h"

namespace {

using brenvo::fuzz::Check;

// The "[section]" lines and the keys below them, as raw bytes, the way a reader of the file
// would list them.
std::vector<std::pair<std::string, std::string>> ListKeys(std::string_view bytes) {
  std::vector<std::pair<std::string, std::string>> keys;
  std::string section;
  bool in_section = false;
  std::size_t pos = 0;
  while (pos < bytes.size() && keys.size() < 64) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    const std::string_view line = bytes.substr(pos, end - pos);
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = std::string(line.substr(1, line.size() - 2));
      in_section = true;
    } else if (const std::size_t eq = line.find('='); in_section && eq != std::string_view::npos) {
      keys.emplace_back(section, std::string(line.substr(0, eq)));
    }
    pos = end + 1;
  }
  return keys;
}

// A name the programs could use: no line break, and for a key no "=", for a section no "]".
// A key never starts with "[" (its line could read as a section header).
std::string CleanName(std::string name, char forbidden) {
  std::string clean;
  for (const char c : name)
    if (c != '\r' && c != '\n' && c != forbidden) clean += c;
  if (forbidden == '=' && !clean.empty() && clean.front() == '[') clean.front() = 'k';
  return clean.empty() ? std::string("k") : clean;
}

// How many leading and trailing bytes two buffers share.
std::size_t CommonPrefix(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}
std::size_t CommonSuffix(std::string_view a, std::string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool pick_existing = input.ConsumeBool();
  const std::size_t pick = input.ConsumeIntegral<std::uint8_t>();
  std::string section = CleanName(input.ConsumeRandomLengthString(24), ']');
  std::string key = CleanName(input.ConsumeRandomLengthString(24), '=');
  // Values the programs write: any text; ASCII-only values keep their bytes exactly.
  std::string value = input.ConsumeRandomLengthString(48);
  const std::string file_bytes = input.ConsumeRemainingBytesAsString();

  const std::filesystem::path path = brenvo::fuzz::ScratchDir() / "settings.ini";
  brenvo::fuzz::WriteFile(path, file_bytes);

  brenvo::SettingsStore store;
  Check(store.Open(path), "a settings file that exists and can be written opens");
  Check(store.Bytes() == file_bytes, "the store holds the file's bytes");

  // Every key reads, through the layout on bytes and through the store as text.
  const auto keys = ListKeys(file_bytes);
  for (const auto& [raw_section, raw_key] : keys) {
    (void)brenvo::ReadSettingValue(store.Bytes(), raw_section, raw_key);
    store.SelectSection(brenvo::FromAnsiBytes(raw_section));
    (void)store.ReadText(brenvo::FromAnsiBytes(raw_key), "default");
    (void)store.ReadNumber(brenvo::FromAnsiBytes(raw_key), 7);
    (void)store.ReadBool(brenvo::FromAnsiBytes(raw_key), true);
  }
  // Write over a key the file has (when asked and its names survive the round trip through
  // text), or a new one.
  if (pick_existing && !keys.empty()) {
    const auto& [raw_section, raw_key] = keys[pick % keys.size()];
    const std::string text_section = brenvo::FromAnsiBytes(raw_section);
    const std::string text_key = brenvo::FromAnsiBytes(raw_key);
    if (brenvo::ToAnsiBytes(text_section) == raw_section &&
        brenvo::ToAnsiBytes(text_key) == raw_key && !raw_key.empty() &&
        raw_key.front() != '[') {
      section = text_section;
      key = text_key;
    }
  }
  // The names and the value as text (invalid UTF-8 is not text the programs hold).
  section = brenvo::FromAnsiBytes(brenvo::ToAnsiBytes(section));
  key = brenvo::FromAnsiBytes(brenvo::ToAnsiBytes(key));
  value = brenvo::FromAnsiBytes(brenvo::ToAnsiBytes(value));

  const std::string before = store.Bytes();
  const std::string section_bytes = brenvo::ToAnsiBytes(section);
  const std::string key_bytes = brenvo::ToAnsiBytes(key);
  std::optional<brenvo::ValueSpan> old_span;
  if (const auto header = brenvo::FindSectionHeader(before, section_bytes))
    old_span = brenvo::FindKeyValue(before, *header, section_bytes, key_bytes);

  store.SelectSection(section);
  const bool written = store.WriteText(key, value);
  const std::string& after = store.Bytes();
  // On disk a value's line breaks are folded; they read back as CR LF.
  std::string folded;
  std::string expected;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\r' || value[i] == '\n') {
      if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
      folded += brenvo::kFoldedLineEnd;
    } else {
      folded += value[i];
    }
  }
  // A folded line end the value held as text reads back as a line end too.
  for (std::size_t at = 0; at < folded.size();) {
    if (std::string_view(folded).substr(at).starts_with(brenvo::kFoldedLineEnd)) {
      expected += "\r\n";
      at += brenvo::kFoldedLineEnd.size();
    } else {
      expected += folded[at++];
    }
  }
  if (old_span) {
    // A key the file has: only its value's bytes change.
    Check(written, "a value over an existing key is written");
    Check(after == before.substr(0, old_span->begin) + brenvo::ToAnsiBytes(folded) +
                       before.substr(old_span->end),
          "a write changes the value's bytes and nothing else");
  } else {
    // A new key or section: the old bytes stay, in order, around what was inserted.
    Check(after.size() > before.size() &&
              CommonPrefix(before, after) + CommonSuffix(before, after) >= before.size(),
          "a new key or section is inserted, the old bytes kept");
  }
  if (written) Check(store.ReadText(key, "default") == expected, "a written value reads back");
  Check(brenvo::fuzz::ReadFile(path) == after, "the file on disk is the buffer");

  // A second store reads what the first wrote.
  brenvo::SettingsStore again;
  again.Open(path);
  again.SelectSection(section);
  if (written) Check(again.ReadText(key, "x") == store.ReadText(key, "y"), "the file reads again");
  return 0;
}
