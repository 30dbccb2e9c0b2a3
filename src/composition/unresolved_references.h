#ifndef BRENVO_COMPOSITION_UNRESOLVED_REFERENCES_H_
#define BRENVO_COMPOSITION_UNRESOLVED_REFERENCES_H_

// References that no active element library holds. Expansion keeps such a "【name】" as it
// stands, which is right for text that merely holds brackets; but a run whose references
// all stay unexpanded is rarely what the user meant, so a run or a preview names them when
// it starts (and goes ahead).

#include <string>
#include <vector>

#include "composition/element.h"
#include "composition/expansion_engine.h"

namespace brenvo {

// The names referenced in `templates` (with nesting on, also in the contents of the
// elements they reach, as loading does) that no library of `libraries` holds, in order of
// first reference, each once. Reads the libraries as a run's preparation does.
std::vector<std::string> UnresolvedReferences(const std::vector<std::string>& templates,
                                              const ActiveElementLibraries& libraries,
                                              const RunSwitches& switches);

// What the status bar and the command line show for them: "未找到的元素（原样保留）：【a】【b】";
// past kMaxUnresolvedNamesShown names, the first ones and then "等 N 个" with N of them all.
// Empty for none.
inline constexpr std::size_t kMaxUnresolvedNamesShown = 10;
std::string UnresolvedReferencesText(const std::vector<std::string>& names);

}  // namespace brenvo

#endif  // BRENVO_COMPOSITION_UNRESOLVED_REFERENCES_H_
