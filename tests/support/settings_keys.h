#ifndef BRENVO_TESTS_SUPPORT_SETTINGS_KEYS_H_
#define BRENVO_TESTS_SUPPORT_SETTINGS_KEYS_H_

// The keys of a settings file in the order the file lists them, for tests that pin the
// layout a window writes.

#include <string>
#include <string_view>
#include <vector>

#include "encoding/text_encoding.h"

namespace brenvo::testing_support {

// `bytes` is the file as it stands on disk (the store's Bytes()).
inline std::vector<std::string> KeysInSettingsFile(std::string_view bytes) {
  const std::string text = FromAnsiBytes(bytes);
  std::vector<std::string> keys;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    const std::size_t equals = line.find('=');
    if (!line.starts_with('[') && equals != std::string_view::npos) {
      keys.emplace_back(line.substr(0, equals));
    }
    start = end + 2;
  }
  return keys;
}

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_SUPPORT_SETTINGS_KEYS_H_
