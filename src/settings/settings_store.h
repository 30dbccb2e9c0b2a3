#ifndef BRENVO_SETTINGS_SETTINGS_STORE_H_
#define BRENVO_SETTINGS_SETTINGS_STORE_H_

// The sectioned settings file of a program. The store keeps the whole file in memory and
// writes every change through at once, so the file on disk always matches the in-memory
// copy. Text crosses the interface as UTF-8; on disk it is GB18030 (GBK for every GBK
// character), lines end in CR LF, and multi-line values are folded onto one line. A file edited
// elsewhere keeps its own line ends: only the bytes of a value written change.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace brenvo {

// The settings files of the three programs, in their program homes.
inline constexpr std::string_view kVarimondSettingsFile = "Varimond.ini";
inline constexpr std::string_view kRexoloSettingsFile = "Brenvo配置.ini";
inline constexpr std::string_view kMutacodSettingsFile = "程序配置.ini";

// What a multi-line value's CR LF becomes on disk.
inline constexpr std::string_view kFoldedLineEnd = "┊*┊";

class SettingsStore {
 public:
  // Called with the whole buffer (as text) when a write loses the section it has just
  // appended; the windows show their warning from it.
  using FailureHandler = std::function<void(const std::string& buffer_text)>;

  SettingsStore() = default;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  ~SettingsStore() { Close(); }

  // Reads the whole file (a missing or unreadable one gives an empty buffer) and makes sure
  // it can be written, creating it when missing, never truncating it. Returns whether the
  // file can be written; when not, the store keeps working on its buffer alone and the
  // program runs on its defaults without a message.
  bool Open(const std::filesystem::path& path);
  void Close();

  // Sets the section every following operation works on.
  void SelectSection(std::string_view section) { section_ = section; }
  const std::string& CurrentSection() const { return section_; }

  // Whether the file holds a header of `section`.
  bool HasSection(std::string_view section) const;

  bool WriteText(std::string_view key, std::string_view text);
  // A key with an empty value reads as empty text; the default only stands in for a missing
  // section or key.
  std::string ReadText(std::string_view key, std::string_view default_text) const;
  bool WriteNumber(std::string_view key, std::int64_t number);
  // Text that is not a number reads as 0.
  std::int64_t ReadNumber(std::string_view key, std::int64_t default_number) const;
  bool WriteBool(std::string_view key, bool value);
  // True only for exactly "真".
  bool ReadBool(std::string_view key, bool default_value) const;

  // Without `append` the whole content becomes `text`; with it `text` is added at the end.
  bool ReplaceContent(std::string_view text, bool append);

  void SetFailureHandler(FailureHandler handler) { failure_handler_ = std::move(handler); }

  // The in-memory copy, byte for byte as it stands on disk.
  const std::string& Bytes() const { return buffer_; }
  const std::filesystem::path& Path() const { return path_; }
  bool IsFileWritable() const { return file_writable_; }

 private:
  bool WriteValueBytes(std::string_view key_bytes, std::string_view value_bytes);
  bool Persist();

  std::filesystem::path path_;
  std::string buffer_;
  std::string section_;
  bool file_writable_ = false;
  FailureHandler failure_handler_;
};

// The settings' text forms of numbers and booleans.
std::int64_t ParseSettingNumber(std::string_view text);
std::string_view BoolSettingText(bool value);

}  // namespace brenvo

#endif  // BRENVO_SETTINGS_SETTINGS_STORE_H_
