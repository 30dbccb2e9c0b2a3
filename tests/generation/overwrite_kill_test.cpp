// A run that overwrites articles, killed while it writes, leaves every article file either
// as it was or as one whole new article, never cut off.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "generation/output_targets.h"
#include "core/file_io.h"
#include "generation_fixture.h"
#include "support/killed_writer.h"

namespace brenvo {
namespace {

namespace fs = std::filesystem;

class NoMessages : public TargetMessages {
 public:
  void Message(std::string_view) override {}
};

// An article of about 2 MB in one letter, so that a kill lands while one is written.
std::string Article(int step) { return std::string(2'000'000, static_cast<char>('a' + step % 26)); }

TEST(OverwriteKillTest, AKilledOverwriteLeavesTheOldArticleOrAWholeNewOne) {
  std::error_code error;
  const fs::path base =
      fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  const fs::path dir = base / ("brenvo-overwrite-kill-" + std::to_string(::getpid()));
  GenerationSettings settings;
  settings.target = OutputKind::kDirectory;
  settings.duplicates = DuplicateRule::kOverwrite;
  settings.path = PathToUtf8(dir) + "/";
  settings.extension = "htm";
  std::set<std::string> whole;
  for (int step = 0; step < 26; ++step) whole.insert(Article(step));
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string old_article = "old article";
    { std::ofstream(dir / "标题.htm", std::ios::binary) << old_article; }
    const testing_support::KilledWriter writer = testing_support::RunAndKill(
        [&](const std::function<void(int)>& report) {
          Random random;
          NoMessages messages;
          std::unique_ptr<OutputTarget> target = MakeOutputTarget(settings, "/", random);
          if (!target->Open(messages)) return;
          for (int step = 0; step < 1000; ++step) {
            if (!target->Write(Article(step), "标题", step, messages).written) return;
            report(step);
          }
        },
        2, static_cast<unsigned>(round * 500));
    ASSERT_TRUE(writer.killed) << "the writes ended on their own";
    const std::string now = testing_support::FileBytes(dir / "标题.htm");
    EXPECT_TRUE(now == old_article || whole.count(now) != 0)
        << "a partial article of " << now.size() << " bytes";
    EXPECT_NE(now, old_article);  // steps 0 to 2 were reported complete
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brenvo
