#ifndef BRENVO_EXCHANGE_WORD_LISTS_H_
#define BRENVO_EXCHANGE_WORD_LISTS_H_

// Word list files into content-block elements: every group of words (by default every line)
// becomes one element named after its first word, whose blocks are the group's words.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "composition/record_list.h"
#include "core/stop_flag.h"
#include "exchange/record_writer.h"

namespace brenvo {

struct WordListOptions {
  std::string group_separator = "\r\n";
  std::string word_separator = "，";
  bool different_blocks = false;  // "重复引用元素调用不同块"
  int call_mode = 0;              // item index of "块调用方式："
  bool deduplicate = false;       // "自动去重"
};

// The settings text of the new elements.
std::string WordListSettingsText(const WordListOptions& options);

// Keeps, of the groups with one first word, the last one, in their order.
std::string DeduplicateGroups(std::string_view text, std::string_view group_separator,
                              std::string_view word_separator);

// The elements of one file's text (line ends LF are taken as CR LF when the groups are lines).
std::vector<LibraryRecord> WordListElements(std::string_view text, const WordListOptions& options);

// Imports the files into `library` of `store` (element library). A file that cannot be read
// imports nothing and is listed.
ExchangeOutcome ImportWordLists(const std::vector<std::filesystem::path>& files,
                                LibraryStore& store, const std::string& library,
                                const WordListOptions& options, const StopFlag& stop,
                                const ExchangeProgress& progress = {});

}  // namespace brenvo

#endif  // BRENVO_EXCHANGE_WORD_LISTS_H_
