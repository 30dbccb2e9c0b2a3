#include "mdb_test_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/split_text.h"

namespace brenvo::testing {

std::filesystem::path FixtureDir() {
  std::filesystem::path dir = std::filesystem::path(BRENVO_SOURCE_DIR) / ".." / "shared" /
                              "fixtures" / "mdb";
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
}

bool HaveMdbTools() {
  return std::system("command -v mdb-export >/dev/null 2>&1 && command -v mdb-tables "
                     ">/dev/null 2>&1 && command -v mdb-schema >/dev/null 2>&1") == 0;
}

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

bool RunCommand(const std::string& command, std::string* output) {
  output->clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output->append(buf, n);
  return ::pclose(pipe) == 0;
}

bool ExportTable(const std::filesystem::path& file, const std::string& table,
                 std::vector<std::vector<std::string>>* rows) {
  std::string out;
  // Unit and record separators keep texts with commas and line breaks whole.
  const std::string command = "mdb-export -H -Q -d $'\\x1f' -R $'\\x1e' -b hex -0 " +
                              ShellQuote(kNullMarker) + " -T '%Y-%m-%d %H:%M:%S' " +
                              ShellQuote(file.string()) + " " + ShellQuote(table);
  if (!RunCommand("bash -c " + ShellQuote(command), &out)) return false;
  rows->clear();
  if (out.empty()) return true;
  if (out.back() == '\x1e') out.pop_back();
  // Split by hand: an empty last field must stay a field.
  for (const std::string& line : SplitText(out, "\x1e")) {
    std::vector<std::string> fields(1);
    for (char c : line) {
      if (c == '\x1f') {
        fields.emplace_back();
      } else {
        fields.back() += c;
      }
    }
    rows->push_back(std::move(fields));
  }
  return true;
}

bool ListTables(const std::filesystem::path& file, std::vector<std::string>* names) {
  std::string out;
  if (!RunCommand("mdb-tables -1 " + ShellQuote(file.string()), &out)) return false;
  names->clear();
  for (const std::string& line : SplitText(out, "\n")) {
    if (!line.empty()) names->push_back(line);
  }
  return true;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brenvo_mdb_XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace brenvo::testing
