#ifndef BRENVO_REGEX_ESCAPE_H_
#define BRENVO_REGEX_ESCAPE_H_

// Turning user text into patterns. Each escapes a fixed set of characters (the backslash
// first, so no character is escaped twice), then applies its follow-up.

#include <string>
#include <string_view>

namespace brenvo {

// \ ^ $ + . { } [ ] = ( ) "  then * -> .*  and ? -> .?   (file-name filters)
std::string EscapeWildcard(std::string_view text);
// \ ^ $ + . { } [ ] = ( ) ? * | "   (match a user's text literally)
std::string EscapeLiteral(std::string_view text);
// The same as EscapeLiteral but the vertical bar, so "a|b" stays alternatives.
std::string EscapeLiteralAlternatives(std::string_view text);
// \ ^ $ + . { } [ ]  then * -> .*  (? left as it is)
std::string WildcardToPattern(std::string_view text);

}  // namespace brenvo

#endif  // BRENVO_REGEX_ESCAPE_H_
