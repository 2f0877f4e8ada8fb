/*
 * Cuts pieces from the server's time digits in UTF-16 units and joins them as far as they go.
 */
#include "Core/QVTimeDigits.h"

#include "foundation/Text.h"

namespace QVTimeDigits {

std::string cut(const std::u16string& t, std::size_t from, std::size_t count) {
  if (from >= t.size()) return {};
  return fnd::utf16ToUtf8(t.substr(from, count));
}

std::string joined(std::initializer_list<std::string> pieces, const char* separator) {
  std::string out;
  for (const auto& p : pieces) {
    // A ten-unit text yields clock "HH" alone, since its empty minutes piece ends the join.
    if (p.empty()) break;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

std::string clock(const std::u16string& t) { return joined({cut(t, 8, 2), cut(t, 10, 2)}, ":"); }

}  // namespace QVTimeDigits
