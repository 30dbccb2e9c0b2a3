#ifndef BRENVO_WORKBENCH_CONCEPT_HELP_H_
#define BRENVO_WORKBENCH_CONCEPT_HELP_H_
// The topics of the concept help list, in list order, with their texts (CR LF line breaks).
#include <string_view>
#include <vector>

namespace brenvo {

struct HelpTopic {
  std::string_view title;
  std::string_view text;
};

const std::vector<HelpTopic>& ConceptHelpTopics();

}  // namespace brenvo

#endif  // BRENVO_WORKBENCH_CONCEPT_HELP_H_
