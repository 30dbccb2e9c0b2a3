/*
 * WebViewSettings turns three inputs into environment variables for Qt WebEngine, plus notes:
 * whether the program runs as root, whether a GPU is present, and a lookup into the current
 * environment. The lookup is passed in as a function, so the tests use a map instead of the
 * process environment. GpuPresent checks a folder for a render node it can open.
 */
#include "web/web_view_setup.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_folder.h"

namespace brenvo {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

TEST(WebViewSetupTest, SandboxForRootAndSoftwareDrawingWithoutAGpu) {
  struct Case {
    bool root;
    bool gpu;
    std::map<std::string, std::string> environment;
    Variables set;
    bool note;
  };
  // As root, the sandbox is turned off with a note unless the user set the variable to a non-empty
  // value; an empty value counts as unset. Without a GPU, --disable-gpu is appended after a space
  // to any existing flags, unless it is already there.
  const Case cases[] = {
      {false, true, {}, {}, false},
      {true, true, {}, {{"QTWEBENGINE_DISABLE_SANDBOX", "1"}}, true},
      // The user's own choice stands.
      {true, true, {{"QTWEBENGINE_DISABLE_SANDBOX", "0"}}, {}, false},
      {true,
       true,
       {{"QTWEBENGINE_DISABLE_SANDBOX", ""}},
       {{"QTWEBENGINE_DISABLE_SANDBOX", "1"}},
       true},
      {false, false, {}, {{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}}, false},
      {false,
       false,
       {{"QTWEBENGINE_CHROMIUM_FLAGS", "--lang=zh"}},
       {{"QTWEBENGINE_CHROMIUM_FLAGS", "--lang=zh --disable-gpu"}},
       false},
      {false, false, {{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}}, {}, false},
      {true,
       false,
       {},
       {{"QTWEBENGINE_DISABLE_SANDBOX", "1"}, {"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu"}},
       true},
  };
  for (const Case& c : cases) {
    const WebViewEnvironment got =
        WebViewSettings(c.root, c.gpu, [&](std::string_view name) -> std::optional<std::string> {
          const auto it = c.environment.find(std::string(name));
          if (it == c.environment.end()) return std::nullopt;
          return it->second;
        });
    EXPECT_EQ(got.variables, c.set) << c.root << c.gpu;
    // A note is produced only when the sandbox variable is set, and it names the setting.
    EXPECT_EQ(got.notes.size(), c.note ? 1u : 0u);
    if (c.note) {
      EXPECT_NE(got.notes[0].find("QTWEBENGINE_DISABLE_SANDBOX=1"), std::string::npos);
    }
  }
}

TEST(WebViewSetupTest, AGpuIsARenderNodeThatCanBeOpened) {
  TempFolder folder;
  // An empty folder and a missing folder both count as no GPU, and so does a card0 folder.
  EXPECT_FALSE(GpuPresent(folder.path()));
  EXPECT_FALSE(GpuPresent(folder.path() / "missing"));
  std::filesystem::create_directories(folder.path() / "card0");
  EXPECT_FALSE(GpuPresent(folder.path()));
  {
    // Opening with "w" creates the empty renderD128 file that makes a render node present.
    std::FILE* node = std::fopen((folder.path() / "renderD128").c_str(), "w");
    std::fclose(node);
  }
  EXPECT_TRUE(GpuPresent(folder.path()));
}

}  // namespace
}  // namespace brenvo
