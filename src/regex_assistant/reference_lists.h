#ifndef BRENVO_REGEX_ASSISTANT_REFERENCE_LISTS_H_
#define BRENVO_REGEX_ASSISTANT_REFERENCE_LISTS_H_

// The workbench's two built-in lists: ready-made expressions for the drop-down, and the
// syntax reference. Both are kept as one text of "name::text" lines so that they read like
// the tables they are; a line without "::" is a group header.

#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

struct ReferenceEntry {
  std::string name;
  std::string text;  // the expression, or the explanation; empty for a header
  bool is_header = false;
};

// Splits "name::text" lines separated by CR LF at their first "::".
std::vector<ReferenceEntry> ParseReferenceLines(std::string_view stored);

// The classic expressions, in the drop-down's order (group headers included).
const std::vector<ReferenceEntry>& ClassicExpressions();
// The syntax reference: construct and its explanation.
const std::vector<ReferenceEntry>& SyntaxReference();

}  // namespace brenvo

#endif  // BRENVO_REGEX_ASSISTANT_REFERENCE_LISTS_H_
