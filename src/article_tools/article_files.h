#ifndef BRENVO_ARTICLE_TOOLS_ARTICLE_FILES_H_
#define BRENVO_ARTICLE_TOOLS_ARTICLE_FILES_H_

// The article processor over files: each file is replaced by its processed article under
// the processed title's name. Nothing is lost on the way: the new file is written whole and
// flushed to disk before its input is removed, an input that cannot be read or written is
// left as it is and listed, a name that is taken by another article gets a number, and a
// stop or a kill leaves every article either as it was or processed.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"
#include "encoding/text_file.h"

namespace brenvo {

class ArticleProcessor;

struct ArticleFileReport {
  std::size_t processed = 0;
  // Inputs left as they were, with the reason: unreadable ones (or not text in the chosen
  // encoding), and those whose article could not be written.
  std::vector<LeftFile> unreadable;
  std::vector<LeftFile> unwritten;
  // Articles written under a numbered name because their own was taken by another file.
  std::vector<std::filesystem::path> renamed;
  bool stopped = false;
  std::string ended_by;  // the cause that ended the run early ("磁盘空间不足"), or empty
};

// The file name of a processed title with the input's extension (".txt", or empty): the
// title made safe by BatchFileName, never empty, cut to fit one name of the file system.
std::string ArticleFileName(std::string_view title, std::string_view extension);

// Processes `files` in order into `output_dir`; `on_file(i)` is called before the i-th file
// (from 1). Stops between files when `stop` is set.
ArticleFileReport ProcessArticleFiles(const std::vector<std::filesystem::path>& files,
                                      const std::filesystem::path& output_dir,
                                      ArticleProcessor& processor, StopFlag& stop,
                                      const std::function<void(std::size_t)>& on_file = {});

// The files of a folder run: those directly in `folder` that match `filter` ("*.txt" when
// empty), listed once when the run starts.
std::vector<std::filesystem::path> ArticleFolderFiles(const std::filesystem::path& folder,
                                                      std::string_view filter);

}  // namespace brenvo

#endif  // BRENVO_ARTICLE_TOOLS_ARTICLE_FILES_H_
