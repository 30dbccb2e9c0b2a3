// The import chain on any text and any chain settings: preparing refuses only a marker row
// without markers, the first line found is a trimmed line of the text, every step ends in
// bounded time, nothing is changed when no step is on, and the insert after a marker lands
// right after an occurrence of one. Then the text, as a file of a fuzzed name in a folder of
// its own, goes through the text-file import into a new library: the record holds the
// processed text, as the file reads, under the file's name, or the file is refused with a reason.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_io.h"
#include "core/random.h"
#include "core/split_text.h"
#include "core/stop_flag.h"
#include "core/utf8.h"
#include "encoding/text_encoding.h"
#include "exchange/record_writer.h"
#include "exchange/text_exchange.h"
#include "exchange/text_processing.h"
#include "fuzz/fuzz_support.h"
#include "library/declaration.h"
#include "library/library_store.h"

namespace {

using brenvo::fuzz::Check;

// Texts of the windows' boxes are UTF-8; fuzzed bytes become text with U+FFFD in their
// invalid places.
std::string AsText(const std::string& bytes) {
  return brenvo::Utf16ToUtf8(brenvo::Utf8ToUtf16(bytes));
}

// A box: a value the window offers, or fuzzed text.
std::string Box(FuzzedDataProvider& input, std::string_view usual) {
  static const char* const kValues[] = {"",  "0",    "1",  "3", "-2", "99999999999999999999",
                                        "|", "<br>", "$1", "$&"};
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return std::string(usual);
    case 1:
      return kValues[input.ConsumeIntegralInRange(0, 9)];
    default:
      return AsText(input.ConsumeRandomLengthString(16));
  }
}

brenvo::ProcessingOptions ConsumeOptions(FuzzedDataProvider& input) {
  brenvo::ProcessingOptions options;
  options.strip_first_line_tags = input.ConsumeBool();
  options.strip_all_tags = input.ConsumeBool();
  options.name_on_first_line = input.ConsumeBool();
  options.bracket_names = input.ConsumeBool();
  options.bracket_scope = static_cast<brenvo::BracketScope>(input.ConsumeIntegralInRange(0, 2));
  options.wrap_first_line = input.ConsumeBool();
  options.insert_at_marker = input.ConsumeBool();
  options.prefix = Box(input, options.prefix);
  options.suffix = Box(input, options.suffix);
  options.start = Box(input, options.start);
  options.end = Box(input, options.end);
  options.insert_text = Box(input, options.insert_text);
  options.markers = Box(input, options.markers);
  return options;
}

// A name a file can have: no "/" and no zero byte, not empty, "." or "..".
std::string FileName(std::string name) {
  for (char& c : name) {
    if (c == '/' || c == '\0') c = '_';
  }
  if (name.empty() || name == "." || name == "..") name = "f";
  return name.substr(0, 200);
}

void CheckFirstLine(const brenvo::FirstLine& split, std::string_view text) {
  Check(split.first.find('\n') == std::string::npos, "the first line is one line");
  if (!split.first.empty()) {
    Check(split.first.front() != ' ' && split.first.front() != '\t' && split.first.back() != ' ' &&
              split.first.back() != '\t',
          "the first line is trimmed");
  } else {
    Check(split.rest.empty(), "without a first line nothing is left");
  }
  Check(text.ends_with(split.rest), "what follows the first line is the text's end");
}

// The insert went in right after an occurrence of a marker, else nothing changed.
void CheckInsert(const brenvo::ProcessingOptions& options, std::string_view text,
                 std::string_view result) {
  std::vector<std::size_t> ends;
  for (const std::string& marker : brenvo::SplitText(options.markers, "|")) {
    if (marker.empty()) continue;
    for (std::size_t at = text.find(marker); at != std::string_view::npos;
         at = text.find(marker, at + marker.size())) {
      ends.push_back(at + marker.size());
    }
  }
  if (ends.empty()) {
    Check(result == text, "a text without markers is left as it is");
    return;
  }
  const std::string& insert = options.insert_text;
  bool found = false;
  for (const std::size_t at : ends) {
    if (result.size() == text.size() + insert.size() &&
        result.substr(0, at) == text.substr(0, at) && result.substr(at, insert.size()) == insert &&
        result.substr(at + insert.size()) == text.substr(at)) {
      found = true;
      break;
    }
  }
  Check(found, "the insert follows an occurrence of a marker");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const brenvo::ProcessingOptions options = ConsumeOptions(input);
  const bool utf8 = input.ConsumeBool();
  const bool template_library = input.ConsumeBool();
  const std::uint64_t seed = input.ConsumeIntegral<std::uint64_t>();
  std::vector<std::string> names;
  for (int n = input.ConsumeIntegralInRange(0, 6); n > 0; --n) {
    names.push_back(AsText(input.ConsumeRandomLengthString(12)));
  }
  const std::string file_name = FileName(input.ConsumeRandomLengthString(64));
  const std::string file_bytes = input.ConsumeRemainingBytesAsString();

  // The chain on the text as the import reads it.
  brenvo::TextProcessor processor;
  const brenvo::Status prepared = processor.Prepare(options, names);
  const bool no_markers = brenvo::SplitText(options.markers, "|").empty();
  Check(prepared.ok() == !(options.insert_at_marker && no_markers),
        "preparing refuses only a marker row without markers");
  if (!prepared.ok()) {
    Check(prepared.error().message == brenvo::kNoMarkerMessage, "a refusal says why");
    return 0;
  }
  const std::string text = brenvo::DecodeBytes(file_bytes, utf8 ? brenvo::CharsetCode::kUtf8
                                                                : brenvo::CharsetCode::kAnsi)
                               .text;
  Check(brenvo::IsValidUtf8(text), "a file reads as text");
  CheckFirstLine(processor.SplitFirstLine(text), text);
  brenvo::Random random(seed);
  const std::string record_name = brenvo::NameFromFileName(file_name);
  const std::string processed = processor.Process(text, record_name, random);
  if (!options.AnyStep()) Check(processed == text, "no step changes nothing");
  if (brenvo::IsValidUtf8(record_name))
    Check(brenvo::IsValidUtf8(processed), "processed text is text");
  if (options.insert_at_marker) {
    CheckInsert(options, text, processor.InsertAtMarker(text, random));
  }

  // The text-file import: a new record of the file's name with the processed text.
  const std::filesystem::path dir = brenvo::fuzz::ScratchDir() / "import";
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directories(dir / "in");
  const std::filesystem::path file = dir / "in" / file_name;
  brenvo::fuzz::WriteFile(file, file_bytes);
  brenvo::LibraryStore store;
  Check(store.SetDirectory(dir), "the store takes its folder");
  const std::string library = template_library ? "模板库1" : "元素库1";
  Check(store.CreateLibrary(
            library, template_library ? brenvo::kTemplateDeclaration : brenvo::kElementDeclaration),
        "a new library is made");
  brenvo::TextImportOptions import;
  import.kind = template_library ? brenvo::LibraryKind::kTemplate : brenvo::LibraryKind::kElement;
  import.utf8 = utf8;
  import.element_settings = "设置";
  brenvo::Random import_random(seed);
  brenvo::StopFlag stop;
  const brenvo::ExchangeOutcome outcome =
      brenvo::ImportTextFiles(store, library, {file}, import, &processor, import_random, stop);
  // The import reads the file as every tool reads a user's text file: a file that is not text
  // is refused and listed, never imported as garbage.
  const brenvo::Result<std::string> read = brenvo::ReadImportedFile(file, utf8);
  if (outcome.count != 1) {
    Check(!outcome.problems.empty() || !outcome.error.empty(), "a file not imported says why");
    return 0;
  }
  Check(read.ok(), "only a file that reads as text is imported");
  Check(store.OpenLibrary(library) && store.RecordCount() == 1, "the import added one record");
  Check(store.GoToRecord(1), "the new record is there");
  brenvo::Random again(seed);
  brenvo::TextProcessor same;
  (void)same.Prepare(options, names);
  const std::string expected =
      options.AnyStep()
          ? same.Process(read.value(),
                         brenvo::NameFromFileName(brenvo::PathToUtf8(file.filename())), again)
          : read.value();
  Check(store.ReadText(2) == expected, "the record holds the processed text");
  return 0;
}
