#ifndef BRENVO_COLLECTORS_PAGE_TEXT_H_
#define BRENVO_COLLECTORS_PAGE_TEXT_H_

// The tag removals of the collectors, each giving exactly what a global replacement of its
// regular expression (ECMAScript, ignoring case) gives, but in time linear in the page: a
// backtracking search tries every "<" against the rest of the page, which a page of many
// unclosed tags turns into hours. Each checks the stop flag every few hundred kilobytes and
// then gives nothing.

#include <string>
#include <string_view>
#include <vector>

#include "core/stop_flag.h"

namespace brenvo {

// "<.*?>": a "<" up to the first ">" on the same line.
std::string RemoveLineTags(std::string_view text, const StopFlag* stop = nullptr);
// "<[\s\S]+?>": a "<" and at least one character up to the next ">", over lines.
std::string RemoveAnyTags(std::string_view text, const StopFlag* stop = nullptr);
// "<head.*?>[\s\S]+?/head>|<style.*?>[\s\S]+?/style>|<script.*?>[\s\S]+?/script>|<[\s\S]+?>":
// heads, styles and scripts with their content, then every other tag.
std::string RemoveMarkup(std::string_view text, const StopFlag* stop = nullptr);

// "<.*?>|t1|t2|...": tags on one line (when `tags`), else the first of the literal texts
// (compared with case) that starts at a place; an empty text matches everywhere and so
// hides the texts after it.
std::string RemoveTagsAndTexts(std::string_view text, bool tags,
                               const std::vector<std::string>& texts,
                               const StopFlag* stop = nullptr);

// The texts of a "|" list as the body filter reads them: "||" stands for a "|" inside a text.
std::vector<std::string> RemovedTexts(std::string_view list);

}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_PAGE_TEXT_H_
