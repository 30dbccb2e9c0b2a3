#ifndef BRENVO_REGEX_ASSISTANT_COLUMN_TEMPLATE_H_
#define BRENVO_REGEX_ASSISTANT_COLUMN_TEMPLATE_H_

// The column template that turns one extraction row into one line of text: "##" is the row
// number, "#0" the match and "#1", "#2" ... its capture groups. The same template formats
// the copied result list and the lines of a batch extraction.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

// The template used when none has been set yet.
inline constexpr std::string_view kDefaultColumnTemplate = "#0";

class ColumnTemplate {
 public:
  // `group_count` is the number of capture groups of the rows it will format. A reference
  // to a group beyond it is read as a shorter one followed by digits ("#12" with one group
  // is group 1 and "2"), and "#" before anything else stays as it is.
  ColumnTemplate(std::string_view text, std::size_t group_count);

  // Appends the line of one row (without a line end). The inserted texts are never read as
  // references again, so a match holding "#0" or "#1" comes out as it is.
  void AppendLine(std::string& out, std::size_t row_number, std::string_view match,
                  const std::vector<std::string_view>& groups) const;
  std::string Line(std::size_t row_number, std::string_view match,
                   const std::vector<std::string_view>& groups) const;

 private:
  struct Piece {
    enum Kind { kLiteral, kRowNumber, kColumn } kind;
    std::size_t offset = 0;  // kLiteral: range in text_; kColumn: 0 match, k group k
    std::size_t length = 0;
  };
  std::string text_;
  std::vector<Piece> pieces_;
};

}  // namespace brenvo

#endif  // BRENVO_REGEX_ASSISTANT_COLUMN_TEMPLATE_H_
