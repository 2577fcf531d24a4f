#pragma once
// The local date, as the report's daily name takes it.
namespace os {

struct Date {
  int year = 0, month = 0, day = 0;  // all 0 when the clock cannot be read
};
Date LocalToday();

}  // namespace os
