/*
 * Reads today's local date with localtime_s, or all zeros when the time cannot be had.
 */
#include <ctime>

#include "os/clock.h"

namespace os {

Date LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_s(&local, &now) != 0) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace os
