/*
 * Turns stored discovery data into reply form. Links that begin with the origin marker become
 * absolute on the request's origin. A notice row becomes a record whose coin and time are text or
 * numbers, depending on the form asked.
 */
#include "Discovery.h"

#include "Posts.h"

#include <nlohmann/json.hpp>

namespace bexo::server::discovery {

std::string resolveLink(std::string_view stored, const Call& call) {
  // A link without the marker at its very start comes back unchanged. Because substr clamps, a
  // stored text shorter than the marker is also kept as is.
  if (stored.substr(0, kOriginMarker.size()) != kOriginMarker) return std::string(stored);
  return call.origin + std::string(stored.substr(kOriginMarker.size()));
}

nlohmann::json noticeRecord(const Stmt& st, int first, const Call& call, NoticeForm form) {
  std::string minutes = posts::minuteDigits(st.i64(first + 4));
  nlohmann::json record = {
      {"i", st.text(first)}, {"u", resolveLink(st.text(first + 1), call)}, {"c", st.text(first + 2)}};
  if (form == NoticeForm::List) {
    record["coin"] = std::to_string(st.i64(first + 3));
    record["t"] = minutes;
  } else {
    record["coin"] = st.i64(first + 3);
    // The twelve minute digits fit in a 64-bit integer, and the reply turns them into a number.
    record["t"] = std::stoll(minutes);
  }
  return record;
}

}  // namespace bexo::server::discovery
