#pragma once
// One notice of GET "/rest/3.0/notice/" (coin activity, health assistant, activity notices,
// system messages), and what the notice lists share: the type codes and the link rule.
#include <memory>
#include <string>
#include <vector>

#include "foundation/Mapper.h"

// The "type" parameter of the notice request.
namespace QVNoticeType {
inline constexpr const char* coinActivity = "11";     // 积分动态
inline constexpr const char* healthAssistant = "12";  // 健康小助手
inline constexpr const char* activityNotice = "13";   // 活动通知
inline constexpr const char* systemMessage = "14";    // 系统消息
}  // namespace QVNoticeType

class QVIntegralMessageList {
 public:
  std::string i;     // picture path below the image host
  std::string u;     // link: "http…", relative to the API root, or empty
  std::string c;     // text
  std::string coin;  // coins a coin-activity notice reports, shown as given
  std::string t;     // "yyyyMMddHHmm"; may be shorter or no date at all when the server errs

  // The text's height in the 14-point system font wrapped to the screen width less 112, plus 62.
  double cellHeight() const;

  static std::shared_ptr<QVIntegralMessageList> fromJson(const fnd::Json& dict);
  static std::vector<std::shared_ptr<QVIntegralMessageList>> arrayFromJson(const fnd::Json& array);
  static const fnd::Fields<QVIntegralMessageList>& mapping();
};

// The address a tap on the notice opens: "" (no link, the tap does nothing), `u` when it begins
// with "http", else the API root followed directly by `u` (a leading "/" keeps its double slash).
// No token, no escaping.
std::string QVNoticeLinkAddress(const QVIntegralMessageList& notice);
