/*
 * Keeps the base address of each web service in one settings section. A fixed table ties each key
 * to its default and to a WebServices member, ReadWebServices fills a WebServices from that table,
 * and ServiceUrl joins a base with a path.
 */
#include "web/web_services.h"

#include <array>

#include "settings/settings_store.h"

namespace brenvo {
namespace {

constexpr std::array kKeys = {
    WebServiceKey{"网页搜索", "https://www.baidu.com", &WebServices::search},
    WebServiceKey{"百科", "https://baike.baidu.com", &WebServices::encyclopedia},
    WebServiceKey{"购物搜索", "https://s.taobao.com", &WebServices::shopping},
    WebServiceKey{"语言工具", "https://www.chazidian.com", &WebServices::language},
    WebServiceKey{"短网址_百度", "https://dwz.cn", &WebServices::short_url_baidu},
    WebServiceKey{"短网址_CNZZ", "https://cnzz.com", &WebServices::short_url_cnzz},
    WebServiceKey{"短网址_Baid", "http://baid.us", &WebServices::short_url_baid},
};

// Never a value a user writes: tells a missing key from an empty one.
constexpr std::string_view kAbsent = "\x01\x02";

}  // namespace

const WebServiceKey* WebServiceKeys(std::size_t* count) {
  *count = kKeys.size();
  return kKeys.data();
}

WebServices ReadWebServices(SettingsStore& settings) {
  const std::string previous = settings.CurrentSection();
  settings.SelectSection(kWebServicesSection);
  WebServices services;
  for (const WebServiceKey& key : kKeys) {
    // Only a missing key, told apart from an empty one by the sentinel, is written back with its
    // default; the caller's section is restored afterwards.
    std::string value = settings.ReadText(key.key, kAbsent);
    if (value == kAbsent) {
      value = key.default_address;
      settings.WriteText(key.key, value);
    }
    services.*key.address = std::move(value);
  }
  settings.SelectSection(previous);
  return services;
}

std::string ServiceUrl(std::string_view base, std::string_view path) {
  std::string url(base);
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (!path.empty() && path.front() != '/') url += '/';
  url.append(path);
  return url;
}

}  // namespace brenvo
