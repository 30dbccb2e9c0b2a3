#ifndef BRENVO_TESTS_SUPPORT_ENGINE_FIXTURE_H_
#define BRENVO_TESTS_SUPPORT_ENGINE_FIXTURE_H_

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "composition/element.h"
#include "composition/expansion_engine.h"

namespace brenvo::testing_support {

// Settings text of a content-block element: positions (1-based) given, the rest empty.
inline std::string BlockSettings(const std::map<int, std::string>& positions) {
  ElementSettings settings(12);
  for (const auto& [position, value] : positions)
    settings[static_cast<std::size_t>(position - 1)] = value;
  return FormatSettings(settings);
}

inline LibraryRecord Blocks(std::string name, std::string content,
                            const std::map<int, std::string>& positions = {{1, "|"}}) {
  return {std::move(name), std::move(content), 0, BlockSettings(positions)};
}

// Generated values that are easy to recognise: "<name:n>" with a running number, or for a
// date-time element the drawn expression. An element named in `hooks` runs its hook instead.
class FakeGenerator : public ValueGenerator {
 public:
  std::string GenerateValue(const LoadedElement& element, std::string_view expression,
                            Random&) const override {
    ++calls_;
    if (const auto hook = hooks.find(element.name); hook != hooks.end()) return hook->second();
    if (element.kind == ElementKind::kDateTime) return std::string(expression);
    return "<" + element.name + ":" + std::to_string(calls_) + ">";
  }
  std::map<std::string, std::function<std::string()>> hooks;
  int calls() const { return calls_; }

 private:
  mutable int calls_ = 0;
};

}  // namespace brenvo::testing_support

#endif  // BRENVO_TESTS_SUPPORT_ENGINE_FIXTURE_H_
