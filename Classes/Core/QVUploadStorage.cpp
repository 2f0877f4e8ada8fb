/*
 * Builds upload paths, remembering per user the milliseconds already used in this process so each
 * call gets a distinct stamp. The record is cleared at the app reset layer.
 */
#include "Core/QVUploadStorage.h"

#include <cmath>
#include <map>
#include <set>

#include "Core/QVCategory.h"
#include "foundation/Date.h"
#include "foundation/ProcessReset.h"

namespace {

std::map<int64_t, std::set<int64_t>>& usedKeyMillis() {
  static std::map<int64_t, std::set<int64_t>> used;
  return used;
}
const bool kKeysReset = fnd::registerProcessReset(fnd::ResetLayer::App, [] { usedKeyMillis().clear(); });

}  // namespace

std::string QVUploadSaveKey(int64_t userID, double date, std::string_view extension) {
  auto millis = static_cast<int64_t>(std::floor(date * 1000));
  auto& used = usedKeyMillis()[userID];
  while (used.contains(millis)) ++millis;
  used.insert(millis);
  // Half a millisecond in, so the formatter's truncation lands on `millis` itself.
  const double stamp = (double(millis) + 0.5) / 1000;
  const std::string uid = std::to_string(userID);
  // The directory begins with the first two hex characters of md5WithType(uid, 0), and both date
  // pieces come from the same adjusted stamp.
  return "/u/" + QVCategory::md5WithType(uid, 0).substr(0, 2) + "/" + uid + "/m/" + fnd::formatDate(stamp, "yyyyMM") +
         "/" + fnd::formatDate(stamp, "yyyyMMddHHmmssSSS") + "." + std::string(extension);
}
