#ifndef BRENVO_TEXT_TOOLS_LIST_TOOLS_H_
#define BRENVO_TEXT_TOOLS_LIST_TOOLS_H_

// The list tools: lists filled line by line into a template's "*" places, the filter that
// keeps the blocks of a text containing a word (also over files), the counter of texts in a
// text (also over files), and the cut between two markers. Texts are UTF-8 with CR LF line
// ends.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/stop_flag.h"
#include "text_tools/text_files.h"

namespace brenvo {

// --- List merge ---

// Group 1's lines each fill the first "*" of a copy of the template; line j of each later
// group fills the first "*" left in result line j (lines past the result's end are ignored).
// The result lines joined with CR LF.
std::string MergeLists(std::string_view template_text, const std::vector<std::string>& groups);

// The groups as the settings keep them: joined by "┊?┊".
std::string JoinGroups(const std::vector<std::string>& groups);
std::vector<std::string> SplitGroups(std::string_view stored);

// --- Filter ---

struct FilterOptions {
  std::string word;
  std::string separator = "\r\n";  // between blocks
  bool any_of = false;             // every character of the separator separates (and CR LF)
  std::string joiner = "\r\n";     // between the blocks of a result
  bool inverse = false;            // keep the blocks without the word
};

struct FilterResult {
  std::string kept;
  std::string rest;  // the other blocks, joined the same way
  std::size_t kept_blocks = 0;
};

// Splits the text into blocks and keeps those that contain the word (ASCII letters compared
// without case); with `inverse` those that do not. `with_rest` also joins the others.
FilterResult FilterBlocks(std::string_view text, const FilterOptions& options, bool with_rest);

struct FilterFilesOptions {
  FilterOptions filter;
  TextFileEncoding encoding = TextFileEncoding::kAnsi;
  std::filesystem::path output_folder;
  // "删掉筛选出来的数据后，写回原文件": the rest replaces the file (in its own encoding).
  bool write_back = false;
};

// Filters each file into output folder / its name (system code page text), replaced whole;
// with write_back a file from which blocks were taken gets the rest. Fails when the output
// folder cannot be made.
Result<FileRunReport> FilterFiles(const std::vector<std::filesystem::path>& files,
                                  const FilterFilesOptions& options, const StopFlag& stop,
                                  const FileProgress& progress = {});

// --- Count ---

// The items of "编辑框字符": the parts between "||". An empty item counts as zero.
std::vector<std::string> CountItems(std::string_view items);

// The non-overlapping occurrences of each item in `text`, added up.
std::uint64_t CountOccurrences(std::string_view text, const std::vector<std::string>& items,
                               bool ignore_case);

struct CountRun {
  std::uint64_t total = 0;
  FileRunReport report;
};

CountRun CountInFiles(const std::vector<std::filesystem::path>& files,
                      const std::vector<std::string>& items, bool ignore_case,
                      TextFileEncoding encoding, const StopFlag& stop,
                      const FileProgress& progress = {});

// --- Extract ---

// The text between the markers (without regard to ASCII case; '' in a marker stands for ";
// an empty marker is the start or end of the text). When nothing is found the search is
// repeated once with every " removed from both markers.
std::string ExtractBetween(std::string_view source, std::string_view left, std::string_view right);

}  // namespace brenvo

#endif  // BRENVO_TEXT_TOOLS_LIST_TOOLS_H_
