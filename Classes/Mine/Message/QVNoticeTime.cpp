#include "Mine/Message/QVNoticeTime.h"

#include <vector>

#include "foundation/Text.h"

namespace {

// Characters [from, from + count) of `t`, counted in UTF-16 units; what lies past the end is not there.
std::string cut(const std::u16string& t, std::size_t from, std::size_t count) {
  if (from >= t.size()) return {};
  return fnd::utf16ToUtf8(t.substr(from, count));
}

std::string joined(const std::vector<std::string>& pieces, const char* separator) {
  std::string out;
  for (const auto& p : pieces) {
    if (p.empty()) break;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

std::string spaced(const std::string& day, const std::string& clock) {
  if (day.empty() || clock.empty()) return day + clock;
  return day + " " + clock;
}

}  // namespace

std::string QVMessageTimeText(std::string_view digits) {
  const std::u16string d = fnd::utf8ToUtf16(digits);
  return spaced(joined({cut(d, 4, 2), cut(d, 6, 2)}, "-"), joined({cut(d, 8, 2), cut(d, 10, 2)}, ":"));
}

std::string QVNoticeTimeText(std::string_view t, fnd::Date now) {
  const std::u16string u = fnd::utf8ToUtf16(t);
  const std::string clock = joined({cut(u, 8, 2), cut(u, 10, 2)}, ":");
  if (u.size() >= 8) {
    const std::string day = cut(u, 0, 8);
    if (day == fnd::formatDate(now, "yyyyMMdd")) return spaced("今天", clock);
    if (day == fnd::formatDate(now - 86400, "yyyyMMdd")) return spaced("昨天", clock);
  }
  std::string month = cut(u, 4, 2);
  if (month.size() == 2 && month[0] == '0') month = month.substr(1);
  return spaced(joined({month, cut(u, 6, 2)}, "-"), clock);
}
