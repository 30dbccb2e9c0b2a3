// A process killed in the middle of a long series of library writes leaves libraries that
// open cleanly and hold everything written before the last completed operation.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "library/library_store.h"
#include "support/temp_dir_test.h"
#include "support/killed_writer.h"

namespace brenvo {

using testing_support::TempDirTest;
namespace {

using LibraryKillTest = TempDirTest;

TEST_F(LibraryKillTest, EveryCompletedWriteSurvivesAKill) {
  {
    LibraryStore store;
    ASSERT_TRUE(store.SetDirectory(dir_));
    ASSERT_TRUE(store.CreateLibrary("元素库1", kElementDeclaration));
    ASSERT_TRUE(store.OpenLibrary("元素库1"));
    ASSERT_TRUE(store.AddBlankRecord());
    ASSERT_TRUE(store.WriteField(1, std::string("计数")));
  }
  const testing_support::KilledWriter writer = testing_support::RunAndKill(
      [&](const std::function<void(int)>& report) {
        LibraryStore store;
        store.SetDirectory(dir_);
        for (int i = 0;; ++i) {
          const std::string n = std::to_string(i);
          bool ok = store.OpenLibrary("元素库1") && store.AddBlankRecord() &&
                    store.WriteField(1, "名" + n) &&
                    store.WriteField(2, std::string(2000, 'c') + n) &&
                    store.WriteField(3, std::int64_t{i % 5});
          // A deleted record and a field rewritten in place, as editing does.
          ok = ok && store.GoToRecord(1) && store.WriteField(2, n);
          if (i % 3 == 0) ok = ok && store.GoToRecord(store.RecordCount()) && store.DeleteRecord();
          if (!ok) ::_exit(1);
          report(i);
        }
      },
      15);
  ASSERT_TRUE(writer.killed) << "the writer stopped on its own";
  const int last = writer.last_reported;
  ASSERT_GE(last, 15);

  LibraryStore store;
  ASSERT_TRUE(store.SetDirectory(dir_));
  ASSERT_TRUE(store.OpenLibrary("元素库1")) << store.LastError();
  ASSERT_GE(store.RecordCount(), static_cast<std::size_t>(last) + 2);
  ASSERT_TRUE(store.GoToRecord(1));
  EXPECT_GE(std::stoi(store.ReadText(2)), last);
  for (int i = 0; i <= last; ++i) {
    ASSERT_TRUE(store.GoToRecord(static_cast<std::size_t>(i) + 2));
    EXPECT_EQ(store.ReadText(1), "名" + std::to_string(i));
    EXPECT_EQ(store.ReadText(2), std::string(2000, 'c') + std::to_string(i));
    EXPECT_EQ(store.ReadInteger(3), i % 5);
    EXPECT_EQ(store.IsDeleted(), i % 3 == 0) << i;
  }
  // The library takes further writes and a purge.
  ASSERT_TRUE(store.AddBlankRecord());
  EXPECT_EQ(store.PurgeAndCloseAll(), 1u);
  ASSERT_TRUE(store.OpenLibrary("元素库1"));
}

}  // namespace
}  // namespace brenvo
