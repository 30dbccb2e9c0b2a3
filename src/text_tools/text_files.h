#ifndef BRENVO_TEXT_TOOLS_TEXT_FILES_H_
#define BRENVO_TEXT_TOOLS_TEXT_FILES_H_

// The text tools' runs over many files. The files themselves are read and written back by
// encoding/text_file.h.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "encoding/text_file.h"

namespace brenvo {

// Called before each file of a run with its number (from 1) and the count of files.
using FileProgress = std::function<void(std::size_t number, std::size_t total)>;

// The workers of a run over many files: reading and decoding dominate, and the files are
// independent.
int FileRunThreads();

// Calls `each(i)` once for every i below `count`, on `threads` workers taking the next file
// as they finish one, until `stop` is set. `progress` is called (one call at a time, numbers
// rising) as each file is taken. Returns whether every file was handed out.
bool ForEachFile(std::size_t count, int threads, const StopFlag& stop,
                 const FileProgress& progress, const std::function<void(std::size_t)>& each);

}  // namespace brenvo

#endif  // BRENVO_TEXT_TOOLS_TEXT_FILES_H_
