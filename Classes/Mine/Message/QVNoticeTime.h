#pragma once
// Time texts cut from the digits of a message or notice time ("yyyyMMddHHmm"). A shorter text
// shows what it has, never more: the pieces are joined as far as they go.
#include <string>
#include <string_view>

#include "foundation/Date.h"

// "05-12 14:30": month and day, hour and minute, leading zeros kept, no year.
std::string QVMessageTimeText(std::string_view digits);

// The message centre's and notice lists' time: "今天 09:05" on the day of `now`, "昨天 09:05" on
// the day 24 hours before it (device time zone), else "3-03 09:05" (the month without its
// leading zero), whatever the year.
std::string QVNoticeTimeText(std::string_view t, fnd::Date now);
