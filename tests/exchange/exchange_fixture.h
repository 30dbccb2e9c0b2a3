/*
 * A gtest fixture that builds on TempDirTest with an element store and a template store, each
 * pointed at its own folder and holding one library, plus helpers that write raw files and move
 * records into and out of a LibraryStore. Records and Add each open the named library first, so a
 * test may switch libraries between calls. Both treat a store with more than two fields as one
 * that also holds kind and settings.
 */
#ifndef BRENVO_TESTS_EXCHANGE_EXCHANGE_FIXTURE_H_
#define BRENVO_TESTS_EXCHANGE_EXCHANGE_FIXTURE_H_

// A temporary folder with an element store and a template store, and helpers to write files
// and read libraries back.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "composition/record_list.h"
#include "core/file_io.h"
#include "library/library_store.h"
#include "library/library_stores.h"
#include "support/temp_dir_test.h"

namespace brenvo::testing_support {

// A record as read back, paired with whether the store marks it deleted.
struct StoredRecord {
  LibraryRecord record;
  bool deleted = false;
};

class ExchangeTest : public TempDirTest {
 protected:
  // The base SetUp runs before File() is used; a failed ASSERT ends SetUp, and gtest then skips
  // the test body.
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(elements_.SetDirectory(File("元素库")));
    ASSERT_TRUE(templates_.SetDirectory(File("模板库")));
    ASSERT_TRUE(elements_.CreateLibrary("元素库1", kElementDeclaration));
    ASSERT_TRUE(templates_.CreateLibrary("模板库1", kTemplateDeclaration));
  }

  void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps \r\n and every other byte exactly as given, replacing any existing file.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  std::string ReadBytes(const std::filesystem::path& path) {
    // An absent or unreadable file reads as this marker text, so byte comparisons fail rather than
    // throw.
    return ReadFileBytes(path).value_or("<missing>");
  }

  // Walks records by 1-based position and reads fields 1 to 4 by number; EXPECT is used because
  // ASSERT can only return from a void function.
  static std::vector<StoredRecord> Records(LibraryStore& store, const std::string& library) {
    std::vector<StoredRecord> records;
    EXPECT_TRUE(store.OpenLibrary(library)) << store.LastError();
    for (std::size_t i = 1; i <= store.RecordCount(); ++i) {
      store.GoToRecord(i);
      StoredRecord stored;
      stored.record.name = store.ReadText(1);
      stored.record.content = store.ReadText(2);
      if (store.Fields().size() > 2) {
        stored.record.kind = static_cast<int>(store.ReadInteger(3));
        stored.record.settings = store.ReadText(4);
      }
      stored.deleted = store.IsDeleted();
      records.push_back(std::move(stored));
    }
    return records;
  }

  static void Add(LibraryStore& store, const std::string& library, const LibraryRecord& record,
                  bool deleted = false) {
    ASSERT_TRUE(store.OpenLibrary(library));
    ASSERT_TRUE(store.AddBlankRecord());
    ASSERT_TRUE(store.WriteField(1, record.name));
    ASSERT_TRUE(store.WriteField(2, record.content));
    if (store.Fields().size() > 2) {
      ASSERT_TRUE(store.WriteField(3, std::int64_t{record.kind}));
      ASSERT_TRUE(store.WriteField(4, record.settings));
    }
    // The record just added is still current, so it is the one marked deleted.
    if (deleted) ASSERT_TRUE(store.DeleteRecord());
  }

  LibraryStore elements_;
  LibraryStore templates_;
};

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_EXCHANGE_EXCHANGE_FIXTURE_H_
