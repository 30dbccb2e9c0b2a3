#ifndef BRENVO_WEB_ESCAPE_H_
#define BRENVO_WEB_ESCAPE_H_

// ECMAScript's global escape and unescape, over the UTF-16 code units of a text (UTF-8 in
// and out): letters, digits and @*_+-./ stay; other units below 256 become %XX, the rest
// %uXXXX (upper-case hexadecimal). unescape turns %uXXXX and %XX (either case) back and
// leaves every other character, a lone "%" included, as it is.

#include <string>
#include <string_view>

namespace brenvo {

std::string EscapeText(std::string_view text);
std::string UnescapeText(std::string_view text);

}  // namespace brenvo

#endif  // BRENVO_WEB_ESCAPE_H_
