#include "composition/unresolved_references.h"

#include <algorithm>

#include "core/random.h"
#include "core/stop_flag.h"

namespace brenvo {
namespace {

// Loading never asks for a generated value.
class NoValues : public ValueGenerator {
 public:
  std::string GenerateValue(const LoadedElement&, std::string_view, Random&) const override {
    return {};
  }
};

}  // namespace

std::vector<std::string> UnresolvedReferences(const std::vector<std::string>& templates,
                                              const ActiveElementLibraries& libraries,
                                              const RunSwitches& switches) {
  const NoValues values;
  Random random;
  StopFlag stop;
  ExpansionEngine engine(libraries, values, random, stop);
  engine.Prepare(templates, switches);
  return engine.unresolved();
}

std::string UnresolvedReferencesText(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string text = "未找到的元素（原样保留）：";
  const std::size_t shown = std::min(names.size(), kMaxUnresolvedNamesShown);
  for (std::size_t i = 0; i < shown; ++i) text += ElementTag(names[i]);
  if (names.size() > shown) text += "等 " + std::to_string(names.size()) + " 个";
  return text;
}

}  // namespace brenvo
