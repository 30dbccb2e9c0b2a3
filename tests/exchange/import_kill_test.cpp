// A process killed in the middle of a 10,000-file import leaves a library that opens and
// holds whole records only: the files of every committed batch, in order, and nothing of
// the batch in flight.

#include <gtest/gtest.h>
#include <unistd.h>

#include "exchange/exchange_fixture.h"
#include "exchange/record_writer.h"
#include "exchange/text_exchange.h"
#include "support/killed_writer.h"

namespace brenvo {
namespace {

using testing_support::ExchangeTest;
using ImportKillTest = ExchangeTest;

std::string Article(int i) {
  return "第" + std::to_string(i) + "篇\r\n" + std::string(1500, 'a' + i % 26);
}

TEST_F(ImportKillTest, OnlyWholeRecordsSurviveAKill) {
  // Killed once more than two batches' worth of files are done.
  constexpr int kKillAfter = static_cast<int>(2 * kRecordBatchSize) + 1000;
  constexpr int kFiles = kKillAfter + 2000;
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "文章%05d.txt", i);
    files.push_back(File(std::string("源/") + name));
    WriteFile(files.back(), Article(i));
  }
  elements_.PurgeAndCloseAll();
  const testing_support::KilledWriter writer = testing_support::RunAndKill(
      [&](const std::function<void(int)>& report) {
        LibraryStore store;
        store.SetDirectory(File("元素库"));
        TextImportOptions options;
        options.element_settings = "设置";
        Random random;
        StopFlag stop;
        ImportTextFiles(store, "元素库1", files, options, nullptr, random, stop,
                        [&](std::size_t done, std::size_t, std::string_view) {
                          report(static_cast<int>(done));
                        });
        ::pause();  // finished before the kill: wait for it
      },
      kKillAfter);
  ASSERT_TRUE(writer.killed);
  const auto records = Records(elements_, "元素库1");
  // A batch commits when full or after a second, before the progress of its last file is
  // reported: at most the batch in flight is lost.
  EXPECT_GE(records.size() + kRecordBatchSize, static_cast<std::size_t>(writer.last_reported));
  EXPECT_LE(records.size(), static_cast<std::size_t>(writer.last_reported));
  for (std::size_t i = 0; i < records.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "文章%05zu", i);
    ASSERT_EQ(records[i].record.name, name);
    ASSERT_EQ(records[i].record.content, Article(static_cast<int>(i)));
    ASSERT_EQ(records[i].record.settings, "设置");
  }
}

}  // namespace
}  // namespace brenvo
