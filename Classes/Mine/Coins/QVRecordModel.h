#pragma once
// One coin record of GET "/rest/3.0/incentive/earn/" or "/rest/3.0/incentive/consumption/".
// Numbers in the reply become their text.
#include <string>
#include <vector>

#include "foundation/Mapper.h"

class QVRecordModel {
 public:
  std::string coin_title;   // what the coins were earned or spent for
  std::string item_coin;    // how many
  std::string record_time;  // "yyyyMMdd…"

  // "yyyy-MM-dd" from the first eight characters of `record_time`; a shorter text shows the
  // pieces it has ("2016-05" from "201605"), an empty one nothing.
  std::string dateText() const;

  bool operator==(const QVRecordModel&) const = default;

  static std::vector<QVRecordModel> arrayFromJson(const fnd::Json& array);
  static const fnd::Fields<QVRecordModel>& mapping();
};
