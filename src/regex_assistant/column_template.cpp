#include "regex_assistant/column_template.h"

#include "core/split_text.h"

namespace brenvo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ColumnTemplate::ColumnTemplate(std::string_view text, std::size_t group_count)
    : text_(ReplaceAll(text.empty() ? kDefaultColumnTemplate : text, "##", "#-1")) {
  const std::string_view t = text_;
  std::size_t literal_start = 0;
  auto flush = [&](std::size_t end) {
    if (end > literal_start)
      pieces_.push_back({Piece::kLiteral, literal_start, end - literal_start});
  };
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '#') {
      ++i;
      continue;
    }
    if (t.substr(i + 1, 2) == "-1") {
      flush(i);
      pieces_.push_back({Piece::kRowNumber});
      i += 3;
      literal_start = i;
      continue;
    }
    std::size_t digits = 0;
    while (i + 1 + digits < t.size() && IsDigit(t[i + 1 + digits])) ++digits;
    // The longest written number that names a column: "#12" is group 12 when there are
    // twelve groups and group 1 followed by "2" when there is one.
    std::size_t taken = 0;
    std::size_t column = 0;
    for (std::size_t len = digits; len >= 1 && taken == 0; --len) {
      const std::string_view number = t.substr(i + 1, len);
      if (len > 1 && number[0] == '0') continue;
      if (len > 19) continue;
      std::size_t value = 0;
      for (char c : number) value = value * 10 + static_cast<std::size_t>(c - '0');
      if (value <= group_count) {
        taken = len;
        column = value;
      }
    }
    if (taken == 0) {
      ++i;
      continue;
    }
    flush(i);
    pieces_.push_back({Piece::kColumn, column});
    i += 1 + taken;
    literal_start = i;
  }
  flush(t.size());
}

void ColumnTemplate::AppendLine(std::string& out, std::size_t row_number, std::string_view match,
                                const std::vector<std::string_view>& groups) const {
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case Piece::kLiteral:
        out.append(text_, piece.offset, piece.length);
        break;
      case Piece::kRowNumber:
        out.append(std::to_string(row_number));
        break;
      case Piece::kColumn:
        if (piece.offset == 0) {
          out.append(match);
        } else if (piece.offset <= groups.size()) {
          out.append(groups[piece.offset - 1]);
        }
        break;
    }
  }
}

std::string ColumnTemplate::Line(std::size_t row_number, std::string_view match,
                                 const std::vector<std::string_view>& groups) const {
  std::string line;
  AppendLine(line, row_number, match, groups);
  return line;
}

}  // namespace brenvo
