/*
 * Tests that ResolveProgramHome picks a home directory from several sources in a fixed order of
 * precedence and creates it. It also checks that HomeArgument reads the home option from a command
 * line and that HomeEnvironmentVariable names the environment variable. Each fixture test works in
 * its own temporary root, named by process id and test name, which is wiped before and after the
 * test.
 */
#include "settings/program_home.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brenvo {
namespace {

namespace fs = std::filesystem;

class ProgramHomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("brenvo_home_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing first clears anything a killed earlier run left under the same name. The exe
    // subdirectory is made so that the writable-executable-directory case has one to find.
    fs::remove_all(root_);
    fs::create_directories(root_ / "exe");
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(ProgramHomeTest, ChoosesInOrderOfPrecedence) {
  struct Case {
    std::string name;
    std::optional<std::string> argument;
    std::optional<std::string> environment;
    std::string exe_dir;
    std::optional<std::string> xdg;
    std::string expected;  // relative to root_
  };
  const std::string r = root_.string();
  // Each case drops the source that won the case before. A nonexistent executable directory is not
  // writable, so the data directory wins. A relative XDG_DATA_HOME falls through to user_home
  // followed by .local/share and the program name.
  const std::vector<Case> cases = {
      {"--home wins", r + "/arg", r + "/env", r + "/exe", r + "/xdg", "arg"},
      {"then the environment", std::nullopt, r + "/env", r + "/exe", r + "/xdg", "env"},
      {"then a writable executable directory", std::nullopt, std::nullopt, r + "/exe", r + "/xdg",
       "exe"},
      {"then the data directory", std::nullopt, std::nullopt, r + "/missing", r + "/xdg",
       "xdg/Varimond"},
      {"a relative XDG_DATA_HOME is ignored", std::nullopt, std::nullopt, r + "/missing",
       "relative", "user/.local/share/Varimond"},
  };
  for (const Case& c : cases) {
    HomeSources sources;
    sources.home_argument = c.argument;
    sources.home_environment = c.environment;
    sources.executable_dir = c.exe_dir;
    sources.xdg_data_home = c.xdg;
    sources.user_home = r + "/user";
    const auto home = ResolveProgramHome("Varimond", sources);
    ASSERT_TRUE(home.has_value()) << c.name;
    EXPECT_EQ(*home, root_ / c.expected) << c.name;
    // The home must be created as well as chosen.
    EXPECT_TRUE(fs::is_directory(*home)) << c.name;
  }
}

TEST_F(ProgramHomeTest, FailsWhenTheHomeCannotBeCreated) {
  // A plain file stands where a parent directory would have to be, so the argument's path cannot
  // be created and the resolver returns no value.
  std::ofstream(root_ / "file") << "x";
  HomeSources sources;
  sources.home_argument = (root_ / "file" / "sub").string();
  EXPECT_FALSE(ResolveProgramHome("Varimond", sources).has_value());
}

TEST(ProgramHome, ReadsTheHomeOption) {
  struct Case {
    std::vector<const char*> args;
    std::optional<std::string> expected;
  };
  // The last --home wins. A bare --home at the end, an empty --home= and a longer option name all
  // give no value.
  const std::vector<Case> cases = {
      {{"varimond"}, std::nullopt},
      {{"varimond", "--home", "/data/甲"}, "/data/甲"},
      {{"varimond", "--home=/x"}, "/x"},
      {{"varimond", "--home=/x", "--home", "/y"}, "/y"},
      {{"varimond", "--home"}, std::nullopt},  // no value follows
      {{"varimond", "--homes=/x"}, std::nullopt},
      {{"varimond", "--home="}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HomeArgument(static_cast<int>(c.args.size()), c.args.data()), c.expected)
        << c.args.size();
  }
  EXPECT_EQ(HomeEnvironmentVariable("Rexolo"), "REXOLO_HOME");
}

}  // namespace
}  // namespace brenvo
