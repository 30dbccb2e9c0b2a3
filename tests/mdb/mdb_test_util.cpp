/*
 * Helpers that compare the MDB reader with mdbtools. They find the fixture folder, check for and
 * run mdbtools programs through the shell, and parse mdb-export output into rows of text fields.
 * MatchesExport joins them: ExportTable supplies mdb-export's fields, both sides are sorted by
 * their text and memo columns, and then each field is compared column by column under SameValue's
 * rules for its type. Every shell call goes through RunCommand, and ShellQuote quotes each file,
 * table or marker passed. TempDir and FileBytes give tests a scratch folder and a byte snapshot,
 * so a test can check that a refused write left the file as it was.
 */
#include "mdb_test_util.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/split_text.h"

namespace brenvo::testing {

// An empty path stands for a missing folder, and callers take it as a reason to skip.
std::filesystem::path FixtureDir() {
  // A tree checked out elsewhere (a second work tree, say) names the folder in
  // BRENVO_MDB_FIXTURES.
  const char* named = std::getenv("BRENVO_MDB_FIXTURES");
  // A variable that is set but empty falls back to the folder beside the tree named by
  // BRENVO_SOURCE_DIR.
  std::filesystem::path dir =
      named != nullptr && *named != '\0'
          ? std::filesystem::path(named)
          : std::filesystem::path(BRENVO_SOURCE_DIR) / ".." / "shared" / "fixtures" / "mdb";
  // The error_code overload keeps is_directory from throwing; any error, such as a denied
  // permission, counts as a missing folder.
  std::error_code ec;
  return std::filesystem::is_directory(dir, ec) ? dir : std::filesystem::path();
}

bool HaveMdbTools() {
  // The exit status is 0 only when all three programs are found on PATH, since the checks are
  // joined with &&; their output is thrown away.
  return std::system(
             "command -v mdb-export >/dev/null 2>&1 && command -v mdb-tables "
             ">/dev/null 2>&1 && command -v mdb-schema >/dev/null 2>&1") == 0;
}

// Inside single quotes a POSIX shell treats nothing as special except the quote itself, which is
// written as quote, escaped quote, quote; for example it's becomes 'it'\''s'.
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

// popen runs the command through /bin/sh and captures only standard output. The result is false
// when popen fails or the command exits non-zero, and output keeps whatever was read even then.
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
  // The $'\x1f' quoting is a bash feature, so the command runs under bash -c rather than popen's
  // own sh, and the whole command is quoted once more for that outer shell.
  if (!RunCommand("bash -c " + ShellQuote(command), &out)) return false;
  rows->clear();
  // Empty output is a table without rows: success, with rows left empty.
  if (out.empty()) return true;
  // One trailing record separator is removed before splitting, so it is not taken as the boundary
  // of one more row.
  if (out.back() == '\x1e') out.pop_back();
  // Split by hand: an empty last field must stay a field.
  for (const std::string& line : SplitText(out, "\x1e")) {
    // Each line starts with one empty field and gains one more per unit separator, so k separators
    // always give k+1 fields; for example "a\x1f" gives {"a", ""}.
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

// Reads mdb-tables -1 output, one name per line, and skips blank lines.
bool ListTables(const std::filesystem::path& file, std::vector<std::string>* names) {
  std::string out;
  if (!RunCommand("mdb-tables -1 " + ShellQuote(file.string()), &out)) return false;
  names->clear();
  for (const std::string& line : SplitText(out, "\n")) {
    if (!line.empty()) names->push_back(line);
  }
  return true;
}

namespace {

// Whether our value and the field mdb-export printed for it mean the same.
bool SameValue(const MdbColumn& col, const MdbValue& ours, const std::string& theirs,
               std::string* why) {
  // mdb-export was given kNullMarker as its null text (-0), so a field equal to it stands for
  // NULL.
  if (theirs == kNullMarker) {
    *why = "mdb-export has NULL, we have \"" + ours.ToText() + "\"";
    // mdbtools shows an empty text as NULL.
    return ours.IsNull() || (ours.kind == MdbValue::Kind::kText && ours.text.empty());
  }
  if (ours.IsNull()) {
    *why = "we have NULL, mdb-export has \"" + theirs + "\"";
    return false;
  }
  // why is filled in before the type is checked, so every failing case below already has its
  // message.
  const std::string text = ours.ToText();
  *why = "we have \"" + text + "\", mdb-export has \"" + theirs + "\"";
  switch (col.type) {
    case MdbType::kSingle:
    case MdbType::kDouble:
    case MdbType::kNumeric: {
      const double a = std::strtod(text.c_str(), nullptr);
      const double b = std::strtod(theirs.c_str(), nullptr);
      // The tolerance is relative to the larger of 1 and |b|. A kDouble near 1000 may differ by
      // 1e-9, while values below 1 get an absolute bound of 1e-12; Single is a float and gets
      // 1e-6.
      const double tolerance = col.type == MdbType::kSingle ? 1e-6 : 1e-12;
      return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
    }
    case MdbType::kBinary:
    case MdbType::kOle: {
      // Hex digits from the two sides may differ in letter case, so both are uppercased before
      // they are compared.
      auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
      };
      return upper(text) == upper(theirs);
    }
    default:
      // Every other type must match as text exactly, which makes dates depend on the -T format
      // ExportTable passed.
      return text == theirs;
  }
}

}  // namespace

::testing::AssertionResult MatchesExport(const std::filesystem::path& file, const MdbTable& table,
                                         std::vector<MdbRow> rows) {
  std::vector<std::vector<std::string>> expected;
  if (!ExportTable(file, table.name, &expected)) {
    return ::testing::AssertionFailure() << "mdb-export failed on " << table.name;
  }
  // Row counts are compared first, so the loop below can index expected[r] for every r.
  if (rows.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << table.name << ": we read " << rows.size() << " rows, mdb-export " << expected.size();
  }
  // Builds a sort key from the text and memo columns only, each followed by \x1f, while other
  // columns add just the separator. For columns (Long, Text, Memo) holding (5, "ab", "c") the key
  // is "\x1fab\x1fc\x1f". The stable sorts keep the read order among equal keys.
  auto text_key = [&](auto field) {
    std::string key;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      const auto type = table.columns[c].type;
      if (type == MdbType::kText || type == MdbType::kMemo) key += field(c);
      key += '\x1f';
    }
    return key;
  };
  // rows was taken by value, so sorting here leaves the caller's vector as it was.
  std::stable_sort(rows.begin(), rows.end(), [&](const MdbRow& a, const MdbRow& b) {
    return text_key([&](std::size_t c) { return a[c].ToText(); }) <
           text_key([&](std::size_t c) { return b[c].ToText(); });
  });
  // Maps the NULL marker to an empty text so it sorts like an empty text, and missing fields of a
  // short row read as ""; the field count itself is checked after sorting.
  auto export_text = [](const std::string& f) { return f == kNullMarker ? std::string() : f; };
  std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
    return text_key([&](std::size_t c) { return c < a.size() ? export_text(a[c]) : ""; }) <
           text_key([&](std::size_t c) { return c < b.size() ? export_text(b[c]) : ""; });
  });
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (expected[r].size() != table.columns.size()) {
      return ::testing::AssertionFailure() << table.name << " row " << r << ": mdb-export gave "
                                           << expected[r].size() << " fields";
    }
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      std::string why;
      if (!SameValue(table.columns[c], rows[r][c], expected[r][c], &why)) {
        return ::testing::AssertionFailure()
               << table.name << " row " << r << " column " << table.columns[c].name << ": " << why;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// mkdtemp replaces the XXXXXX in place and creates the folder. If it fails, path_ stays empty and
// the destructor removes nothing.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brenvo_mdb_XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

// The error_code overload keeps remove_all from throwing in a destructor.
TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

// Copies the whole file through its stream buffer; a file that cannot be opened yields "".
std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace brenvo::testing
