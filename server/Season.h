// The time of year the demo world speaks of, read from the server's clock in China time, so that a
// banner or a tip seeded or served in December names December and winter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bexo::server::season {

// 1 to 12, in China time (UTC+8).
int chinaMonth(std::int64_t epochSeconds);

// "一月" to "十二月".
std::string_view monthName(int month);

// "春季" (March to May), "夏季", "秋季", "冬季" (December to February).
std::string_view seasonName(int month);

// `text` with its "{季}" put as the season of `month`.
std::string withSeason(std::string_view text, int month);

struct Tip {
  std::string title, content, image;
};
// The health assistant's tip for the season of `month`, with its card picture (tools/make_demo_art).
Tip tip(int month);

// The walking-month banner drawn for `month` (tools/make_demo_art).
std::string walkingBanner(int month);

}  // namespace bexo::server::season
