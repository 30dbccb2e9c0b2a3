/*
 * Formats collector log lines as a zero-padded local timestamp, a space, the message and CR LF;
 * LogLineNow takes the current local time through localtime_r.
 */
#include "collectors/collect_log.h"

#include <cstdio>

namespace brenvo {

std::string LogLine(std::string_view message, const std::tm& time) {
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the two offsets.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", time.tm_year + 1900,
                time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
  std::string line(stamp);
  line.append(message);
  line += "\r\n";
  return line;
}

std::string LogLineNow(std::string_view message) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return LogLine(message, local);
}

}  // namespace brenvo
