#pragma once
// One message of GET "/rest/3.0/system/info/": an icon, a title, a text and a time, unread
// until the server says otherwise (the client never marks it read).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Mapper.h"

class QVMessInfoModel {
 public:
  int32_t messNew = 0;  // "new": any value but 0 is unread
  int32_t tid = 0;
  std::string c;   // the text
  int64_t t = 0;   // digits yyyyMMddHHmm (further digits are not read)
  std::string ti;  // icon path below the image host
  std::string tn;  // title

  // The row's time, "MM-dd HH:mm" from the digits of `t`; a shorter `t` shows what it has.
  std::string timeText() const;

  static std::vector<std::shared_ptr<QVMessInfoModel>> arrayFromJson(const fnd::Json& array);
  static const fnd::Fields<QVMessInfoModel>& mapping();
};
