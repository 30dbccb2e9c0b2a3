// fuzz_seed_maker DIR: writes the binary seeds of mdb_fuzz and library_fuzz into
// DIR/mdb_fuzz and DIR/library_fuzz, made by our own writers: the built-in article
// database empty, with a few rows, and with a memo long enough for a page chain; an element
// library and a template library with a few records.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/declaration.h"
#include "library/library_store.h"
#include "mdb/mdb_database.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes in binary mode, so each seed is copied byte for byte.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncating means a seed of the same name is replaced rather than appended to.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The three mdb seeds are snapshots of one scratch file taken after each step, so they build on
// each other: empty, then two rows, then those two rows plus the long memo.
bool MakeMdbSeeds(const fs::path& scratch, const fs::path& out) {
  using brenvo::MdbValue;
  const fs::path file = scratch / "seed.mdb";
  std::string error;
  if (!brenvo::MdbDatabase::CreateBuiltIn(file, &error)) return false;
  Write(out / "builtin_empty.mdb", Bytes(file));
  {
    // The block ends db's life before the file is copied, so each snapshot is taken with the
    // database closed.
    auto db = brenvo::MdbDatabase::Open(file, true, &error);
    // The second row leaves one text column null and another empty, so the seed carries both a
    // null and an empty text.
    if (!db || !db->AppendRows(std::string(brenvo::kBuiltInTableName),
                               {{MdbValue::Null(), MdbValue::Text("标题一"),
                                 MdbValue::Text("内容一"), MdbValue::Text("描述")},
                                {MdbValue::Null(), MdbValue::Text("title"), MdbValue::Null(),
                                 MdbValue::Text("")}},
                               &error))
      return false;
  }
  Write(out / "builtin_rows.mdb", Bytes(file));
  {
    auto db = brenvo::MdbDatabase::Open(file, true, &error);
    std::string memo;
    // Each piece is "长文" (6 bytes in UTF-8) plus a number, so 700 pieces come to 4200 + 1990 digit
    // bytes = 6190 bytes.
    for (int i = 0; i < 700; ++i) memo += "长文" + std::to_string(i);
    if (!db || !db->AppendRows(std::string(brenvo::kBuiltInTableName),
                               {{MdbValue::Null(), MdbValue::Text("长"), MdbValue::Text(memo)}},
                               &error))
      return false;
  }
  Write(out / "builtin_long_memo.mdb", Bytes(file));
  return true;
}

// The library_fuzz input: a mode byte (0: read and write), the database file's length, the
// database file, the companion file.
std::string PairInput(const fs::path& dir, const std::string& name) {
  const std::string database = Bytes(dir / (name + ".EDB"));
  const std::string companion = Bytes(dir / (name + ".EDT"));
  std::string input(1, '\0');
  // The length is copied in this machine's byte order, and library_fuzz reads it back the same way
  // with memcpy; a 1000-byte .EDB gives an input of 5 + 1000 bytes plus the companion file, split
  // at 1000.
  const auto length = static_cast<std::uint32_t>(database.size());
  input.append(reinterpret_cast<const char*>(&length), 4);
  return input + database + companion;
}

bool MakeLibrarySeeds(const fs::path& scratch, const fs::path& out) {
  const fs::path dir = scratch / "libraries";
  brenvo::LibraryStore store;
  if (!store.SetDirectory(dir)) return false;
  if (!store.CreateLibrary("元素库1", brenvo::kElementDeclaration) ||
      !store.OpenLibrary("元素库1"))
    return false;
  const std::vector<std::vector<brenvo::FieldValue>> elements = {
      {std::string("元素1"), std::string("甲|乙|丙"), std::int64_t{0}, std::string("|┊?┊假")},
      {std::string("时间"), std::string("<年>-<月>"), std::int64_t{4}, std::string("")},
      {std::string("删"), std::string("x"), std::int64_t{1}, std::string("8")}};
  for (const auto& fields : elements) {
    if (!store.AddBlankRecord()) return false;
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (!store.WriteField(static_cast<int>(i + 1), fields[i])) return false;
  }
  // DeleteRecord acts on the current record, which is the last one added ("删"), so the element
  // seed holds one record marked deleted.
  store.DeleteRecord();
  if (!store.CreateLibrary("模板库1", brenvo::kTemplateDeclaration) ||
      !store.OpenLibrary("模板库1") || !store.AddBlankRecord() ||
      !store.WriteField(1, std::string("模板")) ||
      !store.WriteField(2, std::string("【元素1】，【时间】")))
    return false;
  // Both libraries are closed before their files are read into seeds.
  store.CloseLibrary("元素库1");
  store.CloseLibrary("模板库1");
  Write(out / "element_library", PairInput(dir, "元素库1"));
  Write(out / "template_library", PairInput(dir, "模板库1"));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_maker CORPUS_DIR\n");
    return 2;
  }
  const fs::path out = argv[1];
  // The scratch folder has a fixed name and is emptied first, so leftovers from an earlier run
  // cannot end up in the seeds.
  const fs::path scratch = fs::temp_directory_path() / "brenvo-fuzz-seeds";
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  fs::create_directories(out / "mdb_fuzz");
  fs::create_directories(out / "library_fuzz");
  // Because of the &&, the library seeds are not made once an mdb seed fails.
  const bool ok = MakeMdbSeeds(scratch, out / "mdb_fuzz") &&
                  MakeLibrarySeeds(scratch, out / "library_fuzz");
  fs::remove_all(scratch);
  if (!ok) std::fprintf(stderr, "fuzz_seed_maker: a seed could not be made\n");
  // Exit codes: 2 for wrong usage, 1 when a seed could not be made, 0 otherwise.
  return ok ? 0 : 1;
}
