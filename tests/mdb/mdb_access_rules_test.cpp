// What Access keeps that appends keep too: compressed texts every reader takes alike, text
// keys without trailing spaces, keys that need every column, rows that decode before the
// first append, Required and Allow Zero Length, fixed-length texts padded with spaces.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "mdb/access_table.h"
#include "mdb/mdb_database.h"
#include "mdb/mdb_internal.h"
#include "mdb/mdb_sort_order.h"
#include "mdb/mdb_text.h"
#include "mdb_test_util.h"

namespace brenvo {
namespace {

using testing::FileBytes;
using testing::FixtureDir;
using testing::HaveMdbTools;
using testing::TempDir;

// Why stored text bytes are not in the form every reader decodes alike: a compressed text
// whose zero bytes are all real mode switches (no empty run, none at the end) and whose
// two-byte runs hold no zero byte. Empty when they are.
std::string CompressedFormFault(const std::string& bytes) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE) {
    return "";  // uncompressed UTF-16
  }
  bool compressed = true;
  std::size_t run = 0;  // characters in the current run
  for (std::size_t i = 2; i < bytes.size();) {
    if (bytes[i] == '\0') {
      if (i > 2 && run == 0) return "an empty run at byte " + std::to_string(i);
      compressed = !compressed;
      run = 0;
      ++i;
      continue;
    }
    if (compressed) {
      ++i;
    } else {
      if (i + 1 >= bytes.size()) return "a two-byte run cut short";
      if (bytes[i + 1] == '\0')
        return "a zero byte inside a two-byte run at byte " + std::to_string(i + 1);
      i += 2;
    }
    ++run;
  }
  if (bytes.size() > 2 && bytes.back() == '\0') return "a switch at the end";
  return "";
}

// Random mixes of Chinese, Latin letters, digits, spaces and characters whose UTF-16 holds a
// zero byte (一 U+4E00, 丁 U+4E01 has none; 帀 U+5E00, Ā U+0100).
std::vector<std::string> MixedTexts() {
  std::vector<std::string> texts = {
      "第3章 Hello World 标题", "中a文", "一",    "a一b",  "abc", "中文标题", "Hello 世界", "x", "",
      "一二三 abc 四",          "Ā",     "标题1", "1标题", "帀a"};
  const char* const pieces[] = {"中", "文", "标", "题", "a", "Z", "3", " ", "一", "帀", "Ā", "é"};
  std::mt19937 random(31);
  for (int n = 0; n < 400; ++n) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) text += pieces[random() % std::size(pieces)];
    texts.push_back(text);
  }
  return texts;
}

TEST(CompressedTextTest, EveryZeroByteIsARealSwitchAndTheTextComesBack) {
  for (const std::string& text : MixedTexts()) {
    SCOPED_TRACE(text);
    const std::string utf16 = EncodeUtf16Le(text);
    const std::string stored = CompressJetText(utf16);
    EXPECT_EQ(CompressedFormFault(stored), "");
    EXPECT_LE(stored.size(), utf16.size());
    EXPECT_EQ(DecodeJetText(stored), text);
  }
  // As Access stores them: a lone letter between Chinese characters leaves the text
  // uncompressed, a longer Latin run gets a run of its own, 一 (00 4E) stays uncompressed.
  EXPECT_EQ(CompressJetText(EncodeUtf16Le("中a文")), EncodeUtf16Le("中a文"));
  EXPECT_EQ(CompressJetText(EncodeUtf16Le("一a")), EncodeUtf16Le("一a"));
  EXPECT_EQ(CompressJetText(EncodeUtf16Le("ab")), EncodeUtf16Le("ab")) << "no shorter";
  EXPECT_EQ(CompressJetText(EncodeUtf16Le("abc")), std::string("\xFF\xFE"
                                                               "abc",
                                                               5));
  EXPECT_EQ(
      CompressJetText(EncodeUtf16Le("第3章 Hello World 标题")),
      std::string("\xFF\xFE\x00\x2C\x7B\x00\x33\x00\xE0\x7A\x00 Hello World \x00\x07\x68\x98\x98",
                  29));
}

TEST(CompressedTextTest, TitlesWrittenToTheBuiltInTableAreInTheSharedForm) {
  TempDir dir;
  const auto path = dir.path() / "titles.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  auto db = MdbDatabase::Open(path, true, &error);
  ASSERT_NE(db, nullptr) << error;
  const std::vector<std::string> texts = MixedTexts();
  std::vector<MdbRow> rows;
  for (const std::string& text : texts) {
    rows.push_back({MdbValue::Null(), MdbValue::Text("标" + text + "9"), MdbValue::Text(text)});
  }
  ASSERT_TRUE(db->AppendRows("Brenvo", rows, &error)) << error;
  db.reset();
  // The bytes of every title as written: found in the file, in the shared form.
  const std::string file = FileBytes(path);
  for (const MdbRow& row : rows) {
    const std::string stored = CompressJetText(EncodeUtf16Le(row[1].text));
    EXPECT_NE(file.find(stored), std::string::npos) << row[1].text;
    EXPECT_EQ(CompressedFormFault(stored), "") << row[1].text;
  }
  db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::vector<MdbRow> read;
  ASSERT_TRUE(db->ReadRows(*db->FindTable("Brenvo"), &read, &error)) << error;
  ASSERT_EQ(read.size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(read[r][1].text, rows[r][1].text);
  if (HaveMdbTools()) {
    EXPECT_TRUE(testing::MatchesExport(path, *db->FindTable("Brenvo"), read));
  }
}

// A table with a two-column primary key on a Long and a text, and a unique text index.
MdbTableSpec KeyedSpec() {
  MdbTableSpec spec;
  spec.name = "Keyed";
  spec.columns = {
      {"编号", MdbType::kLong}, {"名称", MdbType::kText, 20}, {"别名", MdbType::kText, 20}};
  MdbNewIndex primary;
  primary.name = "PrimaryKey";
  primary.columns = {0, 1};
  primary.primary_key = true;
  MdbNewIndex alias;
  alias.name = "别名唯一";
  alias.columns = {2};
  alias.unique = true;
  spec.indexes = {primary, alias};
  return spec;
}

TEST(KeyRulesTest, TrailingSpacesAreNoPartOfATextKey) {
  for (bool ascending : {true, false}) {
    std::string plain, spaced, why;
    ASSERT_TRUE(jet::AppendGeneralTextKey(EncodeUtf16Le("stuff"), ascending, &plain, &why));
    ASSERT_TRUE(jet::AppendGeneralTextKey(EncodeUtf16Le("stuff  "), ascending, &spaced, &why));
    EXPECT_EQ(plain, spaced);
    std::string inner;
    ASSERT_TRUE(jet::AppendGeneralTextKey(EncodeUtf16Le("stu ff"), ascending, &inner, &why));
    EXPECT_NE(plain, inner) << "only trailing spaces go";
  }
}

TEST(KeyRulesTest, UniqueIndexTakesTrailingSpacesAsTheSameKeyAndKeysNeedEveryColumn) {
  TempDir dir;
  const auto path = dir.path() / "keys.mdb";
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  auto db = MdbDatabase::Open(path, true, &error);
  ASSERT_NE(db, nullptr) << error;
  ASSERT_TRUE(db->CreateTable(KeyedSpec(), &error)) << error;
  ASSERT_TRUE(db->AppendRows(
      "Keyed", {{MdbValue::Integer(1), MdbValue::Text("a"), MdbValue::Text("stuff")}}, &error))
      << error;
  struct Case {
    const char* what;
    MdbRow row;
    const char* reason;  // empty: taken
  };
  const Case cases[] = {
      {"a trailing space repeats a unique key",
       {MdbValue::Integer(2), MdbValue::Text("b"), MdbValue::Text("stuff ")},
       "唯一索引“别名唯一”"},
      {"the key's first column null",
       {MdbValue::Null(), MdbValue::Text("c"), MdbValue::Text("x")},
       "“编号”列没有值"},
      {"the key's second column null",
       {MdbValue::Integer(3), MdbValue::Null(), MdbValue::Text("y")},
       "“名称”列没有值，而它不能为空（主键“PrimaryKey”的列）"},
      {"primary key with a trailing space repeats",
       {MdbValue::Integer(1), MdbValue::Text("a "), MdbValue::Text("z")},
       "唯一索引“PrimaryKey”"},
      {"every column given",
       {MdbValue::Integer(4), MdbValue::Text("d"), MdbValue::Text("stuff2")},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = FileBytes(path);
    const bool taken = db->AppendRows("Keyed", {c.row}, &error);
    if (*c.reason == '\0') {
      EXPECT_TRUE(taken) << error;
      continue;
    }
    EXPECT_FALSE(taken);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(FileBytes(path) == before) << "a refused row changed the file";
  }
  db.reset();
  db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::vector<MdbRow> rows;
  ASSERT_TRUE(db->ReadRows(*db->FindTable("Keyed"), &rows, &error)) << error;
  ASSERT_EQ(rows.size(), 2u);
  int checked = 0;
  EXPECT_TRUE(db->VerifyIndexes(*db->FindTable("Keyed"), &checked, &error)) << error;
  EXPECT_EQ(checked, 2);
  if (HaveMdbTools()) {
    EXPECT_TRUE(testing::MatchesExport(path, *db->FindTable("Keyed"), rows));
  }
}

// A built-in database of 40 rows whose memos are stored on pages of their own.
std::string MemoDatabase(const std::filesystem::path& path) {
  std::string error;
  EXPECT_TRUE(MdbDatabase::CreateBuiltIn(path, &error)) << error;
  auto db = MdbDatabase::Open(path, true, &error);
  EXPECT_NE(db, nullptr) << error;
  std::vector<MdbRow> rows;
  for (int i = 0; i < 40; ++i) {
    rows.push_back({MdbValue::Null(), MdbValue::Text("标题" + std::to_string(i)),
                    MdbValue::Text("MEMO" + std::to_string(1000 + i) + std::string(300, 'm'))});
  }
  EXPECT_TRUE(db->AppendRows("Brenvo", rows, &error)) << error;
  return FileBytes(path);
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(FirstAppendCheckTest, ATableWhoseRowsDoNotDecodeIsRefusedUntouched) {
  TempDir dir;
  const auto path = dir.path() / "memo.mdb";
  const std::string good = MemoDatabase(path);
  // The page that holds a memo: its bytes (compressed ASCII) are found in the file.
  const std::size_t memo_at = good.find("MEMO1017");
  ASSERT_NE(memo_at, std::string::npos);
  const std::size_t page = memo_at / 4096 * 4096;
  struct Case {
    const char* what;
    std::function<void(std::string*)> damage;
  };
  const Case cases[] = {
      {"the long-value page wiped",
       [&](std::string* b) { std::fill_n(b->begin() + page, 4096, '\0'); }},
      {"the long-value page holds no rows",
       [&](std::string* b) { (*b)[page + 12] = (*b)[page + 13] = '\0'; }},
      {"the database cut to before its memo page",
       [&](std::string* b) {
         // Memos on the last pages: a file that ends before them (the memo rows' pointers
         // now point past its end).
         b->resize(page);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    c.damage(&bytes);
    WriteBytes(path, bytes);
    std::string error;
    auto db = MdbDatabase::Open(path, true, &error);
    if (db == nullptr) continue;  // refused at open: untouched too
    std::string why;
    EXPECT_FALSE(db->CanAppend(*db->FindTable("Brenvo"), &why));
    EXPECT_NE(why.find("行无法读取"), std::string::npos) << why;
    EXPECT_FALSE(db->AppendRows("Brenvo", {{MdbValue::Null(), MdbValue::Text("新")}}, &error));
    EXPECT_NE(error.find("行无法读取"), std::string::npos) << error;
    db.reset();
    EXPECT_TRUE(FileBytes(path) == bytes) << "a refused table's file changed";
  }
}

// The columns of a fixture's table that the file marks Required or not Allow Zero Length.
TEST(ColumnPropertiesTest, ReadFromTheCatalogAndKeptOnAppend) {
  if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  TempDir dir;
  const auto path = dir.path() / "fixedText.mdb";
  std::filesystem::copy_file(FixtureDir() / "fixedTextTestV2000.mdb", path);
  std::string error;
  auto db = MdbDatabase::Open(path, true, &error);
  ASSERT_NE(db, nullptr) << error;
  const MdbTable& users = *db->FindTable("users");
  int required = 0;
  for (const MdbColumn& col : users.columns) required += col.required ? 1 : 0;
  EXPECT_EQ(required, 10) << "mdb-schema shows every column NOT NULL";
  std::vector<MdbRow> old;
  ASSERT_TRUE(db->ReadRows(users, &old, &error)) << error;
  ASSERT_FALSE(old.empty());
  MdbRow whole = old.front();
  whole[0] = MdbValue::Integer(900);
  MdbRow missing = whole;
  missing[0] = MdbValue::Integer(901);
  missing[2] = MdbValue::Null();
  const std::string before = FileBytes(path);
  EXPECT_FALSE(db->AppendRows("users", {missing}, &error));
  EXPECT_NE(error.find("“c_user_pwd”列没有值，而它不能为空（必填字段）"), std::string::npos)
      << error;
  EXPECT_TRUE(FileBytes(path) == before);
  // The program's own writers fill what the table requires.
  MdbRow filled(users.columns.size());
  filled[0] = MdbValue::Integer(902);
  FillRequiredValues(users, &filled);
  EXPECT_TRUE(db->AppendRows("users", {whole, filled}, &error)) << error;
}

TEST(ColumnPropertiesTest, LvPropValuesOfColumnsAreRead) {
  // An LvProp value as Access writes it: the names, the table's own values, then a block per
  // column naming it.
  auto u16 = [](std::string* s, std::uint32_t v) {
    s->push_back(static_cast<char>(v & 0xFF));
    s->push_back(static_cast<char>(v >> 8));
  };
  auto u32 = [&](std::string* s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  std::string names;
  for (const char* n : {"Required", "AllowZeroLength", "Description"}) {
    const std::string w = EncodeUtf16Le(n);
    u16(&names, static_cast<std::uint32_t>(w.size()));
    names += w;
  }
  auto column_block = [&](const std::string& column, bool required, bool zero_length) {
    const std::string w = EncodeUtf16Le(column);
    std::string body;
    u32(&body, static_cast<std::uint32_t>(6 + w.size()));
    u16(&body, static_cast<std::uint32_t>(w.size()));
    body += w;
    for (int k = 0; k < 2; ++k) {
      u16(&body, 9);
      body.push_back('\0');
      body.push_back(static_cast<char>(MdbType::kBoolean));
      u16(&body, static_cast<std::uint32_t>(k));
      u16(&body, 1);
      body.push_back((k == 0 ? required : zero_length) ? '\xFF' : '\0');
    }
    std::string block;
    u32(&block, static_cast<std::uint32_t>(6 + body.size()));
    u16(&block, 0x01);
    return block + body;
  };
  std::string lvprop("MR2\0", 4);
  u32(&lvprop, static_cast<std::uint32_t>(6 + names.size()));
  u16(&lvprop, 0x80);
  lvprop += names;
  lvprop += column_block("标题", true, false) + column_block("内容", false, true);
  std::vector<MdbColumn> columns(3);
  columns[0].name = "标题";
  columns[1].name = "内容";
  columns[2].name = "其他";
  jet::ApplyColumnProperties(lvprop, &columns);
  EXPECT_TRUE(columns[0].required);
  EXPECT_FALSE(columns[0].allow_zero_length);
  EXPECT_FALSE(columns[1].required);
  EXPECT_TRUE(columns[1].allow_zero_length);
  EXPECT_FALSE(columns[2].required);
  EXPECT_TRUE(columns[2].allow_zero_length);
  // Cut anywhere, the value changes nothing it cannot read and never reads past its end.
  for (std::size_t n = 0; n < lvprop.size(); ++n) {
    std::vector<MdbColumn> cut(columns.size());
    jet::ApplyColumnProperties(lvprop.substr(0, n), &cut);
  }
}

// Runs `body` in a child process whose files cannot grow past `limit` bytes (as on a full
// disk: writes past it fail, SIGXFSZ ignored). The child's text comes back in `said`; true
// when the child ran to its end.
bool RunWithFileSizeLimit(std::uint64_t limit, const std::function<std::string()>& body,
                          std::string* said) {
  int out[2];
  if (::pipe(out) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(2);
    const std::string text = body();
    [[maybe_unused]] const ssize_t n = ::write(out[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(out[1]);
  said->clear();
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    said->append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FullDiskTest, AFailedCommitAddsNothingNotEvenAnEmptyRecord) {
  TempDir dir;
  const auto path = dir.path() / "full.mdb";
  const std::string before = MemoDatabase(path);
  std::string said;
  // 50,000 records make the commit due inside AddRecord; the file may grow by 16 KB only.
  ASSERT_TRUE(RunWithFileSizeLimit(
      before.size() + 16384,
      [&] {
        std::string error;
        auto table = AccessTable::Open(path, "Brenvo", &error);
        if (table == nullptr) return "open: " + error;
        std::string failed;
        for (int i = 0; i < int(CommitPacer::kRows) + 1 && failed.empty(); ++i) {
          if (!table->AddRecord(&error)) {
            failed = error;
            break;
          }
          table->SetField(1, "标题" + std::to_string(i));
        }
        const bool closed = table->Close(&error);
        return "failed: " + failed + "\nclosed: " + (closed ? "yes" : "no " + error) +
               "\nstored: " + std::to_string(table->StoredRecords());
      },
      &said));
  EXPECT_NE(said.find("failed: 50000 条记录中有 50000 条未能存入："), std::string::npos) << said;
  EXPECT_NE(said.find("文件超过大小上限"), std::string::npos) << said;
  EXPECT_NE(said.find("stored: 40"), std::string::npos) << said;
  EXPECT_TRUE(FileBytes(path) == before) << "the failed commit left a change: " << said;
  std::string error;
  auto db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::vector<MdbRow> rows;
  ASSERT_TRUE(db->ReadRows(*db->FindTable("Brenvo"), &rows, &error)) << error;
  EXPECT_EQ(rows.size(), 40u);
  if (HaveMdbTools()) {
    EXPECT_TRUE(testing::MatchesExport(path, *db->FindTable("Brenvo"), rows));
  }
}

TEST(FullDiskTest, ANewDatabaseReplacesTheOldFileOnlyWhenComplete) {
  TempDir dir;
  const auto path = dir.path() / "replace.mdb";
  const std::string old = MemoDatabase(path);
  std::string error;
  ASSERT_TRUE(MdbDatabase::CreateBuiltIn(dir.path() / "empty.mdb", &error)) << error;
  const std::uint64_t empty = std::filesystem::file_size(dir.path() / "empty.mdb");
  for (const bool fits : {false, true}) {
    SCOPED_TRACE(fits ? "room enough" : "the disk fills");
    std::string said;
    ASSERT_TRUE(RunWithFileSizeLimit(
        fits ? (std::uint64_t{64} << 20) : empty + 8192,
        [&] {
          std::string why;
          auto table = AccessTable::CreateNew(path, /*keep_partial=*/false, &why);
          if (table == nullptr) return "create: " + why;
          // While rows go in, the old file is there as it was.
          std::string seen = FileBytes(path) == old ? "old kept" : "old changed";
          for (int i = 0; i < 300; ++i) {
            table->AddRecord(&why);
            table->SetField(1, "新" + std::to_string(i));
            table->SetField(2, std::string(2000, 'n'));
          }
          const bool closed = table->Close(&why);
          return seen + "\nclosed: " + (closed ? std::string("yes") : "no " + why);
        },
        &said));
    EXPECT_EQ(said.find("old changed"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(MdbDatabase::UnpublishedPath(path))) << said;
    auto db = MdbDatabase::Open(path, false, &error);
    ASSERT_NE(db, nullptr) << error;
    std::uint64_t count = 0;
    ASSERT_TRUE(db->CountRows(*db->FindTable("Brenvo"), &count, &error)) << error;
    if (fits) {
      EXPECT_NE(said.find("closed: yes"), std::string::npos) << said;
      EXPECT_EQ(count, 300u);
    } else {
      EXPECT_NE(said.find("那里原有的文件未改动"), std::string::npos) << said;
      EXPECT_TRUE(FileBytes(path) == old);
      EXPECT_EQ(count, 40u);
    }
  }
}

// Fixed-length texts of tables Access made: a value shorter than the column, the empty text
// too, is padded with spaces, as Access pads them.
TEST(FixedTextTest, ShortValuesArePaddedWithSpaces) {
  if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FixtureDir())) {
    if (entry.path().extension() != ".mdb") continue;
    TempDir dir;
    const auto path = dir.path() / entry.path().filename();
    std::filesystem::copy_file(entry.path(), path);
    std::string error;
    auto db = MdbDatabase::Open(path, true, &error);
    if (db == nullptr) continue;
    for (const MdbTable& table : db->tables()) {
      std::vector<std::size_t> fixed;
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const MdbColumn& col = table.columns[c];
        if (col.type == MdbType::kText && col.IsFixedLength()) fixed.push_back(c);
      }
      std::string why;
      if (fixed.empty() || !db->CanAppend(table, &why)) continue;
      SCOPED_TRACE(entry.path().filename().string() + " " + table.name);
      std::vector<MdbRow> old;
      ASSERT_TRUE(db->ReadRows(table, &old, &error)) << error;
      std::vector<MdbRow> rows(2, old.empty() ? MdbRow(table.columns.size()) : old.back());
      for (MdbRow& row : rows) FillRequiredValues(table, &row);
      for (std::size_t c : fixed) {
        rows[0][c] = MdbValue::Text("");
        rows[1][c] = MdbValue::Text("a");
      }
      // Other keys made distinct: numbers past the ones there.
      for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c].type != MdbType::kLong || table.columns[c].IsAutoNumber()) continue;
        std::int64_t max = 0;
        for (const MdbRow& r : old) max = std::max(max, r[c].integer);
        rows[0][c] = MdbValue::Integer(max + 1);
        rows[1][c] = MdbValue::Integer(max + 2);
      }
      if (!db->AppendRows(table.name, rows, &error)) {
        std::cout << "  [not appended] " << error << "\n";
        continue;
      }
      std::vector<MdbRow> now;
      ASSERT_TRUE(db->ReadRows(*db->FindTable(table.name), &now, &error)) << error;
      for (std::size_t c : fixed) {
        const std::size_t capacity = static_cast<std::size_t>(table.columns[c].TextCapacity());
        EXPECT_EQ(now[now.size() - 2][c].text, std::string(capacity, ' '));
        EXPECT_EQ(now.back()[c].text, "a" + std::string(capacity - 1, ' '));
      }
      if (HaveMdbTools()) {
        EXPECT_TRUE(testing::MatchesExport(path, *db->FindTable(table.name), now));
      }
      ++checked;
    }
  }
  if (checked == 0) GTEST_SKIP() << "no fixture has a fixed-length text column we append to";
}

// queryTestV2000.mdb's Table1.col1 is a text that Access marks not Allow Zero Length: the
// empty text is refused naming the column; the program's writers store an empty field as one
// space, which it takes.
TEST(ColumnPropertiesTest, AllowZeroLengthIsKept) {
  if (FixtureDir().empty()) GTEST_SKIP() << "fixtures ../shared/fixtures/mdb are missing";
  TempDir dir;
  const auto path = dir.path() / "query.mdb";
  std::filesystem::copy_file(FixtureDir() / "queryTestV2000.mdb", path);
  std::string error;
  {
    auto db = MdbDatabase::Open(path, true, &error);
    ASSERT_NE(db, nullptr) << error;
    const MdbTable& table = *db->FindTable("Table1");
    ASSERT_EQ(table.columns[0].name, "col1");
    EXPECT_FALSE(table.columns[0].allow_zero_length);
    const std::string before = FileBytes(path);
    MdbRow row(table.columns.size());
    row[0] = MdbValue::Text("");
    EXPECT_FALSE(db->AppendRows("Table1", {row}, &error));
    EXPECT_NE(error.find("“col1”列是空字符串，而该列不允许空字符串"), std::string::npos) << error;
    EXPECT_TRUE(FileBytes(path) == before);
  }
  auto table = AccessTable::Open(path, "Table1", &error);
  ASSERT_NE(table, nullptr) << error;
  ASSERT_TRUE(table->AddRecord(&error)) << error;
  EXPECT_TRUE(table->SetField(0, ""));
  ASSERT_TRUE(table->Close(&error)) << error;
  auto db = MdbDatabase::Open(path, false, &error);
  ASSERT_NE(db, nullptr) << error;
  std::vector<MdbRow> rows;
  ASSERT_TRUE(db->ReadRows(*db->FindTable("Table1"), &rows, &error)) << error;
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back()[0].text, " ");
  if (HaveMdbTools()) {
    EXPECT_TRUE(testing::MatchesExport(path, *db->FindTable("Table1"), rows));
  }
}

}  // namespace
}  // namespace brenvo
