#include "core/file_filter.h"

#include <algorithm>
#include <system_error>

#include "core/atomic_file.h"
#include "core/split_text.h"
#include "core/utf8.h"

namespace brenvo {
namespace {

char32_t FoldCase(char32_t c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

std::u32string Characters(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) out.push_back(FoldCase(DecodeUtf8At(text, pos)));
  return out;
}

// Wildcard match with one backtrack point for the last "*": linear for the usual patterns.
bool MatchesPattern(const std::u32string& name, const std::u32string& pattern) {
  std::size_t n = 0;
  std::size_t p = 0;
  std::size_t star = std::u32string::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      star_name = n;
    } else if (star != std::u32string::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool WildcardMatches(std::string_view name, std::string_view pattern) {
  return MatchesPattern(Characters(name), Characters(pattern));
}

bool MatchesFileFilter(std::string_view file_name, std::string_view filter) {
  const std::u32string name = Characters(file_name);
  bool any_pattern = false;
  for (std::string_view item : SplitTextViews(filter, ";")) {
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.empty()) continue;
    any_pattern = true;
    // "*.*" names every file, those without a dot too, as it does where it comes from.
    if (item == "*.*" || MatchesPattern(name, Characters(item))) return true;
  }
  return !any_pattern;
}

std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& folder,
                                             const std::function<bool(std::string_view)>& admits) {
  RemoveStaleTemporariesIn(folder);
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    const std::u8string name = it->path().filename().u8string();
    const std::string_view name_text(reinterpret_cast<const char*>(name.data()), name.size());
    if (IsTemporaryFileName(name_text)) continue;
    if (admits(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()))) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::filesystem::path> ListMatchingFiles(const std::filesystem::path& folder,
                                                     std::string_view filter) {
  return ListFiles(folder,
                   [filter](std::string_view name) { return MatchesFileFilter(name, filter); });
}

}  // namespace brenvo
