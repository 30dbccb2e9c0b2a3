#ifndef BRENVO_LANGUAGE_TOOLS_CHARACTER_DICTIONARY_H_
#define BRENVO_LANGUAGE_TOOLS_CHARACTER_DICTIONARY_H_

// The Chinese character dictionary query: the basic and the detailed explanation of one
// character from the language service's dictionary section, its related characters and
// the characters of the same reading.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "language_tools/language_service.h"

namespace brenvo {

inline constexpr std::string_view kUnknownCharacterMessage = "这是个神马字，竟然没有它的踪迹！";

std::string CharacterSearchPath(std::string_view character);
// The address of the character's page: the first link of the search list whose text holds
// the character.
std::optional<std::string> CharacterPageAddress(std::string_view search_page,
                                                std::string_view character, std::string_view base);

struct CharacterPage {
  std::string basic;     // line ends CR LF, no tags
  std::string detailed;
  std::vector<std::string> related;  // the page's related characters
};
CharacterPage ParseCharacterPage(std::string_view page);

// The reading in a basic explanation: its first run of a letter and what follows on its line.
std::string ReadingOf(std::string_view basic);
// The reading without tone marks (ü written v).
std::string WithoutToneMarks(std::string_view reading);
std::string HomophonePath(std::string_view plain_reading, int page);
// The number of entries a first homophone page announces.
std::int64_t HomophoneCount(std::string_view page);
std::vector<std::string> ParseHomophones(std::string_view page);

struct CharacterQuery {
  bool related = false;     // 查相关字
  bool homophones = false;  // 查同音字
};
struct CharacterLookup {
  bool found = false;
  CharacterPage page;
  std::vector<std::string> homophones;
};

// The whole query; `on_stage` hears the button's caption of each stage ("字义..", "同音..").
CharacterLookup LookUpCharacter(std::string_view base, std::string_view character,
                                const CharacterQuery& query, const PageFetcher& fetch,
                                const StopFlag& stop,
                                const std::function<void(std::string_view)>& on_stage = {});

}  // namespace brenvo

#endif  // BRENVO_LANGUAGE_TOOLS_CHARACTER_DICTIONARY_H_
