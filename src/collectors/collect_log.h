#ifndef BRENVO_COLLECTORS_COLLECT_LOG_H_
#define BRENVO_COLLECTORS_COLLECT_LOG_H_

// The log lines of the collectors: the local time as "YYYY-MM-DD HH:MM:SS", a space, the
// message and CR LF.

#include <ctime>
#include <string>
#include <string_view>

namespace brenvo {

std::string LogLine(std::string_view message, const std::tm& time);
// The same at the current local time.
std::string LogLineNow(std::string_view message);

}  // namespace brenvo

#endif  // BRENVO_COLLECTORS_COLLECT_LOG_H_
