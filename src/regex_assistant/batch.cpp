#include "regex_assistant/batch.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <atomic>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "core/atomic_file.h"
#include "core/file_filter.h"
#include "core/file_io.h"
#include "core/stop_flag.h"
#include "core/utf8.h"
#include "regex/escape.h"
#include "regex/regex_object.h"
#include "regex_assistant/column_template.h"

namespace brenvo {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

// Writes one output. Whatever stands at its name (an earlier output, or a link) is removed
// first, and the new content is written beside it and renamed into place: a stopped or
// killed run never leaves a cut-off output, nothing is written through a link (one that
// points at an input would otherwise change the input), and the file system is not made to
// write the data out at once, as ext4 does when a file's content is replaced in place or a
// file is renamed over another. A folder of that name stays, and the output fails.
// How an input is read: an extraction always detects the encoding; a replacement reads in
// the encoding chosen, or detects it.
TextFileReading InputReading(const BatchOptions& options) {
  TextFileReading reading;
  if (options.kind == BatchKind::kReplace) {
    switch (options.replace_input_code) {
      case CharsetCode::kAnsi:
      case CharsetCode::kUtf8:
      case CharsetCode::kUtf16Le:
      case CharsetCode::kUtf16Be:
        reading.given = options.replace_input_code;
        break;
      default:
        break;
    }
  }
  return reading;
}

bool WriteOutputFile(const std::filesystem::path& path, std::string_view bytes) {
  ::unlink(path.c_str());
  return ReplaceFileAtomically(path, bytes, FlushToDisk::kNo);
}

}  // namespace

std::filesystem::path BatchOutputFolder(const std::filesystem::path& first_input, BatchKind kind) {
  return first_input.parent_path() /
         PathFromUtf8(kind == BatchKind::kExtract ? kExtractOutputFolder : kReplaceOutputFolder);
}

std::vector<std::filesystem::path> ListFolderFiles(const std::filesystem::path& folder,
                                                   std::string_view filter, bool whole_name) {
  const std::string f(filter);
  if (f.empty() || f == "*.*" || f == "*") {
    return ListFiles(folder, [](std::string_view) { return true; });
  }
  if (whole_name) {
    return ListFiles(folder, [&f](std::string_view name) { return WildcardMatches(name, f); });
  }
  if (f.starts_with("*.") && f.find_first_of("*?", 1) == std::string::npos) {
    const std::string extension = LowerAscii(std::string_view(f).substr(1));
    return ListFiles(folder, [&extension](std::string_view name) {
      return name.size() >= extension.size() &&
             LowerAscii(name.substr(name.size() - extension.size())) == extension;
    });
  }
  RegexObject name_regex;
  name_regex.Create(EscapeWildcard(f));
  return ListFiles(folder,
                   [&name_regex](std::string_view name) { return name_regex.Execute(name) > 0; });
}

int DefaultBatchThreads() {
  return static_cast<int>(std::clamp(2 * std::thread::hardware_concurrency(), 2u, 4u));
}

std::string BatchProgressCaption(std::size_t number, std::size_t total,
                                 const std::filesystem::path& input) {
  return "总 " + std::to_string(total) + " 个文件，正处理第 " + std::to_string(number) +
         " 个文件：" + PathToUtf8(input.filename());
}

std::string BatchDoneQuestion(BatchKind kind, const std::filesystem::path& output_folder) {
  return std::string(kind == BatchKind::kExtract ? "批量提取完毕！" : "批量替换完毕！") +
         "文件输出在这个文件夹 >> \r\n" + PathToUtf8(output_folder) + "\r\n\r\n是否立即打开？";
}

std::string BatchProblemReport(const BatchSummary& summary) {
  std::string report;
  auto list = [&report](std::string_view title, const std::vector<std::filesystem::path>& files) {
    if (files.empty()) return;
    report += std::string(title) + std::to_string(files.size()) + " 个）：\r\n";
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < files.size() && i < kShown; ++i) {
      report += "  " + PathToUtf8(files[i]) + "\r\n";
    }
    if (files.size() > kShown) report += "  ……\r\n";
  };
  if (summary.output_folder_failed) {
    report += "无法建立输出文件夹：" + PathToUtf8(summary.output_folder) + "\r\n";
  }
  // Each reason once, in the order first met, with its files.
  std::vector<std::string> reasons;
  std::map<std::string, std::vector<std::filesystem::path>> by_reason;
  for (const LeftFile& file : summary.unreadable) {
    auto& group = by_reason[file.reason];
    if (group.empty()) reasons.push_back(file.reason);
    group.push_back(file.path);
  }
  for (const std::string& reason : reasons) {
    list("未处理、保持原样的文件（" + reason + "，", by_reason[reason]);
  }
  list("无法写入的输出文件（", summary.unwritable);
  list("回溯过多、匹配已中断的文件（", summary.cut_off);
  return report;
}

BatchSummary RunBatch(const std::vector<std::filesystem::path>& inputs, const BatchOptions& options,
                      const StopFlag* stop, const BatchProgress& progress) {
  BatchSummary summary;
  summary.files_total = inputs.size();
  if (inputs.empty()) return summary;
  summary.output_folder = BatchOutputFolder(inputs.front(), options.kind);

  if (options.pattern.empty()) {
    summary.problem.valid = false;
    summary.problem.message = "表达式为空";
    return summary;
  }
  {
    RegexObject probe;
    probe.Create(options.pattern, options.flags.ignore_case, options.flags.multiline,
                 options.flags.global);
    if (!probe.PatternValid()) {
      summary.problem.valid = false;
      summary.problem.message = probe.ErrorMessage();
      summary.problem.offset = probe.ErrorOffset();
      return summary;
    }
  }

  std::error_code ec;
  std::filesystem::create_directory(summary.output_folder, ec);
  if (!std::filesystem::is_directory(summary.output_folder, ec)) {
    summary.output_folder_failed = true;
    return summary;
  }

  // Two inputs with one name would write one output; then the last in order must win.
  int threads = std::max(1, options.threads);
  {
    std::set<std::filesystem::path> names;
    for (const auto& input : inputs) {
      if (!names.insert(input.filename()).second) {
        threads = 1;
        break;
      }
    }
  }
  threads =
      static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), inputs.size()));

  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> written{0};
  std::atomic<std::size_t> lines{0};
  std::mutex summary_mutex;
  // Problems are noted with the input's number so the summary lists them in input order.
  using Noted = std::vector<std::size_t>;
  Noted unwritable, cut_off;
  std::vector<std::pair<std::size_t, std::string>> unreadable;
  auto note = [&](Noted& list, std::size_t i) {
    std::lock_guard<std::mutex> lock(summary_mutex);
    list.push_back(i);
  };

  const TextFileReading reading = InputReading(options);
  auto work = [&] {
    RegexObject regex;
    regex.SetStopFlag(stop);
    regex.Create(options.pattern, options.flags.ignore_case, options.flags.multiline,
                 options.flags.global);
    const ColumnTemplate line_template(options.column_template,
                                       static_cast<std::size_t>(regex.GroupCount()));
    // The usual template, the match alone, needs no formatting: text full of short matches
    // gives millions of lines.
    const bool whole_match_lines =
        options.column_template.empty() || options.column_template == kDefaultColumnTemplate;
    std::string out;
    std::vector<std::string_view> groups;
    while (stop == nullptr || !stop->IsSet()) {
      const std::size_t i = next.fetch_add(1);
      if (i >= inputs.size()) break;
      const std::filesystem::path& input = inputs[i];
      if (progress) progress(i + 1, inputs.size(), input);
      const Result<TextFileContent> decoded = ReadTextFile(input, reading);
      if (!decoded) {
        std::lock_guard<std::mutex> lock(summary_mutex);
        unreadable.emplace_back(i, decoded.error().message);
        continue;
      }
      out.clear();
      if (options.kind == BatchKind::kExtract) {
        std::size_t row = 0;
        int count = 0;
        if (whole_match_lines) {
          count = regex.ForEachMatch(
              decoded->text, [&out](const MatchView& m) { out.append(m.text).append("\r\n"); });
        } else {
          count = regex.ForEachMatch(decoded->text, [&](const MatchView& m) {
            groups.assign(m.groups.begin(), m.groups.end());
            line_template.AppendLine(out, ++row, m.text, groups);
            out.append("\r\n");
          });
        }
        lines.fetch_add(static_cast<std::size_t>(count));
      } else {
        out = regex.Replace(decoded->text, options.replacement);
      }
      if (regex.LimitReached()) note(cut_off, i);
      const std::string bytes = ToAnsiBytes(out);
      if (WriteOutputFile(summary.output_folder / input.filename(), bytes)) {
        written.fetch_add(1);
      } else {
        note(unwritable, i);
      }
    }
  };

  if (threads == 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
  }

  summary.files_written = written.load();
  summary.matches = lines.load();
  summary.stopped = stop != nullptr && stop->IsSet();
  auto in_input_order = [&inputs](Noted& noted, std::vector<std::filesystem::path>& list) {
    std::sort(noted.begin(), noted.end());
    for (std::size_t i : noted) list.push_back(inputs[i]);
  };
  std::sort(unreadable.begin(), unreadable.end());
  for (auto& [i, reason] : unreadable) summary.unreadable.push_back({inputs[i], std::move(reason)});
  in_input_order(unwritable, summary.unwritable);
  in_input_order(cut_off, summary.cut_off);
  return summary;
}

}  // namespace brenvo
