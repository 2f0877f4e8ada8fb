/*
 * Turns a server timestamp into its month in China time, and maps a month number (1 to 12) to
 * Chinese month and season names, a seasonal health tip with its card picture path, and a
 * per-month walking banner path. All season lookups share one month-to-index formula, so the
 * season names, tip texts and pictures stay aligned.
 */
#include "Season.h"

#include "Accounts.h"

#include <array>

namespace bexo::server::season {

// Reads characters 4 and 5 of the digit string, the month after a four-digit year: "12" becomes
// 12.
int chinaMonth(std::int64_t epochSeconds) { return std::stoi(chinaTimeDigits(epochSeconds).substr(4, 2)); }

std::string_view monthName(int month) {
  static constexpr std::array<std::string_view, 12> names = {"一月", "二月", "三月", "四月",   "五月",   "六月",
                                                             "七月", "八月", "九月", "十月", "十一月", "十二月"};
  // at() throws std::out_of_range for any month outside 1 to 12.
  return names.at(static_cast<std::size_t>(month - 1));
}

namespace {
// 0 spring, 1 summer, 2 autumn, 3 winter.
std::size_t seasonIndex(int month) { return static_cast<std::size_t>(month % 12 / 3 + 3) % 4; }
}  // namespace

// Month 12 gives 12 % 12 / 3 + 3 = 3 (winter), 3 gives 4 % 4 = 0 (spring), 6 gives 1, 9 gives 2,
// and 2 gives 0 + 3 = 3 (winter again).
std::string_view seasonName(int month) {
  static constexpr std::array<std::string_view, 4> names = {"春季", "夏季", "秋季", "冬季"};
  return names.at(seasonIndex(month));
}

std::string withSeason(std::string_view text, int month) {
  constexpr std::string_view mark = "{季}";
  std::string out(text);
  // Only the first "{季}" is replaced; text without the mark comes back unchanged.
  if (const std::size_t at = out.find(mark); at != std::string::npos) out.replace(at, mark.size(), seasonName(month));
  return out;
}

Tip tip(int month) {
  static constexpr std::array<std::string_view, 4> contents = {
      "春季宜早睡早起，多吃时令蔬菜，每天坚持步行半小时。",
      "夏季宜晚睡早起，少量多次喝水，避开正午高温，傍晚散步半小时。",
      "秋季宜早睡早起，多吃梨、银耳等润燥的食物，早晚添衣。",
      "冬季宜早睡晚起，注意头颈和双脚保暖，晴天午后出门走半小时。",
  };
  static constexpr std::array<std::string_view, 4> pictures = {"spring", "summer", "autumn", "winter"};
  // One index picks the text, the picture and, through seasonName, the title, so the three always
  // name the same season.
  const std::size_t i = seasonIndex(month);
  return {std::string(seasonName(month)) + "养生小贴士", std::string(contents.at(i)),
          "/u/notice/tip-" + std::string(pictures.at(i)) + ".png"};
}

// The month is not zero-padded: March gives "/u/banner/walk-3.png".
std::string walkingBanner(int month) { return "/u/banner/walk-" + std::to_string(month) + ".png"; }

}  // namespace bexo::server::season
