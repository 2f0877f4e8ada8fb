#include "Mine/Message/QVNoticeTime.h"

#include "Core/QVTimeDigits.h"
#include "foundation/Text.h"

namespace {

std::string spaced(const std::string& day, const std::string& clock) {
  if (day.empty() || clock.empty()) return day + clock;
  return day + " " + clock;
}

}  // namespace

std::string QVMessageTimeText(std::string_view digits) {
  const std::u16string d = fnd::utf8ToUtf16(digits);
  return spaced(QVTimeDigits::joined({QVTimeDigits::cut(d, 4, 2), QVTimeDigits::cut(d, 6, 2)}, "-"), QVTimeDigits::clock(d));
}

std::string QVNoticeTimeText(std::string_view t, fnd::Date now) {
  const std::u16string u = fnd::utf8ToUtf16(t);
  const std::string clock = QVTimeDigits::clock(u);
  if (u.size() >= 8) {
    const std::string day = QVTimeDigits::cut(u, 0, 8);
    if (day == fnd::formatDate(now, "yyyyMMdd")) return spaced("今天", clock);
    if (day == fnd::formatDate(now - 86400, "yyyyMMdd")) return spaced("昨天", clock);
  }
  std::string month = QVTimeDigits::cut(u, 4, 2);
  if (month.size() == 2 && month[0] == '0') month = month.substr(1);
  return spaced(QVTimeDigits::joined({month, QVTimeDigits::cut(u, 6, 2)}, "-"), clock);
}
