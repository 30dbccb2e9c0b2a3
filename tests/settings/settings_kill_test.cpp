// A process killed in the middle of a long series of writes leaves a settings file that
// holds everything written before its last completed operation.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "settings/settings_store.h"
#include "support/killed_writer.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

TEST(SettingsKill, EveryCompletedWriteSurvivesAKill) {
  const fs::path dir =
      fs::temp_directory_path() / ("brenvo_settings_kill_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path path = dir / "Varimond.ini";

  const testing_support::KilledWriter writer = testing_support::RunAndKill(
      [&](const std::function<void(int)>& report) {
        SettingsStore store;
        store.Open(path);
        for (int i = 0;; ++i) {
          store.SelectSection("节" + std::to_string(i % 7));
          store.WriteText("键" + std::to_string(i), "值\r\n" + std::to_string(i));
          store.SelectSection("计数");
          store.WriteNumber("最后", i);
          report(i);  // only once both writes have returned
        }
      },
      100);
  ASSERT_TRUE(writer.killed);
  const int last = writer.last_reported;

  SettingsStore store;
  ASSERT_TRUE(store.Open(path));
  store.SelectSection("计数");
  const std::int64_t stored_last = store.ReadNumber("最后", -1);
  EXPECT_GE(stored_last, last);
  for (int i = 0; i <= stored_last; ++i) {
    store.SelectSection("节" + std::to_string(i % 7));
    ASSERT_EQ(store.ReadText("键" + std::to_string(i), "missing"), "值\r\n" + std::to_string(i))
        << i;
  }
  // The temporary file the killed writer may have left is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brenvo
