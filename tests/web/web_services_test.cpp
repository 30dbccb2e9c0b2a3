/*
 * ReadWebServices reads the web-services section and writes any missing keys back with their
 * default values. It keeps a value the user left empty, and it selects the caller's section again
 * afterwards. ServiceUrl joins a base and a path with exactly one slash.
 */
#include <gtest/gtest.h>

#include "encoding/text_encoding.h"
#include "settings/settings_store.h"
#include "support/temp_folder.h"
#include "web/web_services.h"

namespace brenvo {
namespace {

TEST(WebServices, DefaultsAreWrittenAndSettingsWin) {
  TempFolder folder;
  const auto path = folder.Write(
      "Varimond.ini", ToAnsiBytes("[网络服务]\r\n网页搜索=http://127.0.0.1:9/\r\n百科=\r\n"));
  SettingsStore settings;
  ASSERT_TRUE(settings.Open(path));
  settings.SelectSection("其他");
  const WebServices services = ReadWebServices(settings);
  EXPECT_EQ(services.search, "http://127.0.0.1:9/");
  EXPECT_EQ(services.encyclopedia, "");  // an empty value is the user's, not a missing key
  EXPECT_FALSE(services.language.empty());
  // The section selected before the call is selected again afterwards.
  EXPECT_EQ(settings.CurrentSection(), "其他");

  // The missing keys are in the file now, with the values read.
  SettingsStore again;
  ASSERT_TRUE(again.Open(path));
  again.SelectSection(kWebServicesSection);
  EXPECT_EQ(again.ReadText("语言工具", "?"), services.language);
  EXPECT_EQ(again.ReadText("短网址_百度", "?"), services.short_url_baidu);
  EXPECT_EQ(again.ReadText("网页搜索", "?"), "http://127.0.0.1:9/");
}

TEST(WebServices, ServiceUrlJoinsWithOneSlash) {
  EXPECT_EQ(ServiceUrl("http://h/", "/create.php"), "http://h/create.php");
  EXPECT_EQ(ServiceUrl("http://h", "create.php"), "http://h/create.php");
  // Several trailing slashes on the base collapse into one.
  EXPECT_EQ(ServiceUrl("http://h//", "/?url=x"), "http://h/?url=x");
}

}  // namespace
}  // namespace brenvo
