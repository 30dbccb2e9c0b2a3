#ifndef BRENVO_WEB_WEB_SERVICES_H_
#define BRENVO_WEB_WEB_SERVICES_H_

// Where the web services live: one base address per service in the "网络服务" section of
// the settings file, written with its default when absent. Every web tool builds its
// addresses from these, so that a user (or a test) can point a tool at another host.

#include <string>
#include <string_view>

namespace brenvo {

class SettingsStore;

inline constexpr std::string_view kWebServicesSection = "网络服务";

struct WebServices {
  std::string search;        // web search
  std::string encyclopedia;  // the encyclopedia
  std::string shopping;      // shopping search
  std::string language;      // essays, word library and character dictionary
  std::string short_url_baidu;
  std::string short_url_cnzz;
  std::string short_url_baid;
};

// One service: its key in the section, its default, and its place in WebServices.
struct WebServiceKey {
  std::string_view key;
  std::string_view default_address;
  std::string WebServices::*address;
};

// Every service, in the order the section lists them.
const WebServiceKey* WebServiceKeys(std::size_t* count);

// The services as the settings name them; a missing key is written with its default.
WebServices ReadWebServices(SettingsStore& settings);

// A service's base address joined with a path ("/create.php"), with one "/" between them.
std::string ServiceUrl(std::string_view base, std::string_view path);

}  // namespace brenvo

#endif  // BRENVO_WEB_WEB_SERVICES_H_
