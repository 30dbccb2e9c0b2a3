/*
 * Builds encyclopedia entry addresses, fetches an entry and reduces its page to plain text.
 * ReadEncyclopediaEntry requests the page through the session and passes it to EntryText.
 * EntryText cuts the entry's part between fixed markers; for live pages it decodes entities first.
 * It then turns line-break tags into CR LF and strips the markup. Entity decoding applies the
 * named table in its order, then the decimal references.
 */
#include "collectors/encyclopedia.h"

#include <array>
#include <charconv>

#include "core/utf8.h"
#include "collectors/page_text.h"
#include "web/url_text.h"
#include "web/web_services.h"
#include "web/web_session.h"

namespace brenvo {
namespace {

struct Entity {
  std::string_view name;
  std::string_view text;
};

// "&amp;" stays last so that "&amp;lt;" ends as the text "&lt;" and not as "<": no earlier name
// occurs in it.
constexpr std::array kEntities = {
    Entity{"&ndash;", "–"},  Entity{"&mdash;", "—"},  Entity{"&ldquo;", "“"},
    Entity{"&rdquo;", "”"},  Entity{"&nbsp;", " "},   Entity{"&lt;", "<"},
    Entity{"&gt;", ">"},     Entity{"&quot;", "\""},  Entity{"&times;", "×"},
    Entity{"&divide;", "÷"}, Entity{"&middot;", "·"}, Entity{"&hellip;", "…"},
    Entity{"&lsquo;", "‘"},  Entity{"&rsquo;", "’"},  Entity{"&permil;", "‰"},
    Entity{"&prime;", "′"},  Entity{"&Prime;", "″"},  Entity{"&larr;", "←"},
    Entity{"&uarr;", "↑"},   Entity{"&rarr;", "→"},   Entity{"&darr;", "↓"},
    Entity{"&radic;", "√"},  Entity{"&prop;", "∝"},   Entity{"&infin;", "∞"},
    Entity{"&ang;", "∠"},    Entity{"&and;", "∧"},    Entity{"&or;", "∨"},
    Entity{"&cap;", "∩"},    Entity{"&cup;", "∪"},    Entity{"&int;", "∫"},
    Entity{"&there4;", "∴"}, Entity{"&sim;", "～"},   Entity{"&asymp;", "≈"},
    Entity{"&ne;", "≠"},     Entity{"&equiv;", "≡"},  Entity{"&le;", "≤"},
    Entity{"&ge;", "≥"},     Entity{"&oplus;", "⊕"},  Entity{"&perp;", "⊥"},
    Entity{"&amp;", "&"},
};

char AsciiLowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every occurrence of an ASCII `what`, in any letter case, replaced.
std::string ReplaceNoCase(std::string_view text, std::string_view what, std::string_view with) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool hit = i + what.size() <= text.size();
    for (std::size_t j = 0; hit && j < what.size(); ++j) {
      hit = AsciiLowerChar(text[i + j]) == AsciiLowerChar(what[j]);
    }
    // An empty `what` never counts as a hit, so every character is copied and the loop still
    // advances.
    if (hit && !what.empty()) {
      out.append(with);
      i += what.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string DecimalEntities(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 2, "&#") == 0) {
      std::size_t j = i + 2;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9' && j - i < 10) ++j;
      std::uint32_t code = 0;
      // Only a reference closed by ';' that names a code point from 1 to 0x10FFFF outside the
      // surrogates is decoded; otherwise the '&' is copied and scanning resumes one character on.
      // For example, "&#65;" gives "A", while "&#65" stays as typed.
      if (j > i + 2 && j < text.size() && text[j] == ';' &&
          std::from_chars(text.data() + i + 2, text.data() + j, code).ec == std::errc() &&
          code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
        AppendUtf8(out, static_cast<char32_t>(code));
        i = j + 1;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace

std::string EncyclopediaUrl(std::string_view base, std::string_view keyword,
                            EncyclopediaKind kind) {
  const std::string encoded = UrlEncode(keyword, false, false);
  // The two kinds differ only in path and query; the encoded keyword ends both.
  return ServiceUrl(base, kind == EncyclopediaKind::kOld ? "/s?cl=3&wd=" + encoded
                                                         : "/search/word?pic=1&word=" + encoded);
}

std::string DecodeEntities(std::string_view text) {
  std::string out(text);
  for (const Entity& entity : kEntities) out = ReplaceNoCase(out, entity.name, entity.text);
  return DecimalEntities(out);
}

std::string EntryText(std::string_view page, EncyclopediaKind kind, const StopFlag* stop) {
  std::int64_t position = 1;
  std::string text;
  if (kind == EncyclopediaKind::kOld) {
    text = TextBetween(page, "<text>", "</text>", position);
  } else {
    const std::string piece =
        TextBetween(page, "<div id=''lemmaContent-0'' class=''lemma-main-content",
                    "<div class=''clear''></div>", position, BetweenOptions{.quote_markers = true});
    // The cut starts after the opening marker, which ends inside a tag; "<div " in front makes the
    // rest of that tag a tag again, so RemoveMarkup drops it.
    text = "<div " + DecodeEntities(piece);
  }
  // Breaks are put in before the markup is removed, so they survive it.
  for (std::string_view tag : {"<br>", "<p>", "</p>"}) text = ReplaceNoCase(text, tag, "\r\n");
  text = RemoveMarkup(text, stop);
  // For a live entry the text loses its leading CR LF, or else its first UTF-8 character, since
  // DecodeUtf8At moves `pos` past exactly one character.
  if (kind == EncyclopediaKind::kLive && !text.empty()) {
    if (text.compare(0, 2, "\r\n") == 0) {
      text.erase(0, 2);
    } else {
      std::size_t pos = 0;
      DecodeUtf8At(text, pos);
      text.erase(0, pos);
    }
  }
  return text;
}

std::vector<std::string> EncyclopediaKeywords(std::string_view text) {
  std::vector<std::string> keywords;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = text.find('|', start);
    // With no bar left, npos as the length takes the rest. Empty text gives one empty keyword, and
    // "a||b" gives "a", "" and "b".
    keywords.emplace_back(text.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return keywords;
}

std::string ReadEncyclopediaEntry(WebSession& session, std::string_view base,
                                  std::string_view keyword, EncyclopediaKind kind,
                                  const StopFlag* stop, std::string* failure,
                                  double timeout_seconds) {
  SessionRequest request;
  request.url = EncyclopediaUrl(base, keyword, kind);
  request.timeout_seconds = timeout_seconds;
  FetchOutcome outcome;
  const std::string page = session.RequestText(request, 0, stop, &outcome);
  // A fetch that succeeded but carried an error status also yields "", with the status text as the
  // reason instead of the fetch's own reason.
  if (!outcome.ok() || outcome.ErrorStatus()) {
    // An error page is no entry.
    if (failure != nullptr) {
      *failure = outcome.ok() ? ErrorStatusText(outcome.status) : outcome.Reason();
    }
    return {};
  }
  return EntryText(page, kind, stop);
}

}  // namespace brenvo
