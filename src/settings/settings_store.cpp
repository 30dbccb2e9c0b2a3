#include "settings/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "core/file_io.h"
#include "core/split_text.h"
#include "encoding/text_encoding.h"
#include "core/atomic_file.h"
#include "settings/settings_layout.h"

namespace brenvo {
namespace {

// Every line break of a value (CR LF, and a lone CR or LF too, which would end the value's
// line on disk) is folded; it reads back as CR LF.
std::string Fold(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      folded += c;
      continue;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    folded += kFoldedLineEnd;
  }
  return folded;
}
std::string Unfold(std::string_view text) { return ReplaceAll(text, kFoldedLineEnd, kCrLf); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::int64_t ParseSettingNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return 0;
  // Whole numbers are what the programs store; a fraction written by hand is cut off.
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (*first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (error != std::errc() || end != last || !std::isfinite(value)) return 0;
  if (value >= 9.2e18 || value <= -9.2e18) return 0;
  return static_cast<std::int64_t>(value);
}

std::string_view BoolSettingText(bool value) { return value ? "真" : "假"; }

bool SettingsStore::Open(const std::filesystem::path& path) {
  Close();
  path_ = path;
  std::error_code error;
  const bool exists = std::filesystem::exists(path, error);
  // A directory in the file's place, or a file that is there but cannot be read, must not
  // be replaced by what little the program writes this run.
  if (exists && !IsExistingFile(path)) return false;
  auto bytes = exists ? ReadFileBytes(path) : std::nullopt;
  if (exists && !bytes) return false;
  if (bytes) buffer_ = std::move(*bytes);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  ::close(fd);
  RemoveStaleTemporaries(path);
  file_writable_ = true;
  return true;
}

void SettingsStore::Close() {
  buffer_.clear();
  file_writable_ = false;
}

bool SettingsStore::Persist() {
  if (!file_writable_) return true;
  return ReplaceFileAtomically(path_, buffer_);
}

bool SettingsStore::WriteValueBytes(std::string_view key_bytes, std::string_view value_bytes) {
  const std::string before = buffer_;
  const std::string section_bytes = ToAnsiBytes(section_);
  const SettingWriteResult result =
      WriteSettingValue(buffer_, section_bytes, key_bytes, value_bytes);
  const bool persisted = buffer_ == before || Persist();
  if (result == SettingWriteResult::kSectionLost) {
    if (failure_handler_) failure_handler_(FromAnsiBytes(buffer_));
    return false;
  }
  return persisted;
}

bool SettingsStore::HasSection(std::string_view section) const {
  return FindSectionHeader(buffer_, ToAnsiBytes(section)).has_value();
}

// A key's line breaks (the two-line caption of a check box) are folded like a value's: a key
// must stay on its line to be found again.
bool SettingsStore::WriteText(std::string_view key, std::string_view text) {
  return WriteValueBytes(ToAnsiBytes(Fold(key)), ToAnsiBytes(Fold(text)));
}

std::string SettingsStore::ReadText(std::string_view key, std::string_view default_text) const {
  const std::string section_bytes = ToAnsiBytes(section_);
  const std::string key_bytes = ToAnsiBytes(Fold(key));
  const auto value = ReadSettingValue(buffer_, section_bytes, key_bytes);
  if (!value) return Unfold(Fold(default_text));
  return Unfold(FromAnsiBytes(*value));
}

bool SettingsStore::WriteNumber(std::string_view key, std::int64_t number) {
  return WriteText(key, std::to_string(number));
}

std::int64_t SettingsStore::ReadNumber(std::string_view key, std::int64_t default_number) const {
  return ParseSettingNumber(ReadText(key, std::to_string(default_number)));
}

bool SettingsStore::WriteBool(std::string_view key, bool value) {
  return WriteText(key, BoolSettingText(value));
}

bool SettingsStore::ReadBool(std::string_view key, bool default_value) const {
  return ReadText(key, BoolSettingText(default_value)) == "真";
}

bool SettingsStore::ReplaceContent(std::string_view text, bool append) {
  const std::string bytes = ToAnsiBytes(text);
  if (append) {
    buffer_ += bytes;
  } else {
    buffer_ = bytes;
  }
  return Persist();
}

}  // namespace brenvo
