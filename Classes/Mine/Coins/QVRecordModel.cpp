/*
 * Turns one coin record from the server's JSON into fields and formats its date for showing;
 * arrayFromJson maps a whole array through the field table in mapping().
 */
#include "Mine/Coins/QVRecordModel.h"

#include <algorithm>

std::string QVRecordModel::dateText() const {
  // The server sends digits; whatever it sends, nothing past the text's end is read.
  const std::string& t = record_time;
  std::string out = t.substr(0, std::min<std::size_t>(t.size(), 4));
  // Dashes go before the month at 4 and the day at 6: "20160512" gives "2016-05-12", and a lone
  // trailing digit is kept, so "2016051" gives "2016-05-1".
  for (std::size_t at : {std::size_t(4), std::size_t(6)}) {
    if (t.size() <= at) break;
    out += '-';
    out += t.substr(at, 2);
  }
  return out;
}

std::vector<QVRecordModel> QVRecordModel::arrayFromJson(const fnd::Json& array) {
  return fnd::mapArray<QVRecordModel>(array);
}

const fnd::Fields<QVRecordModel>& QVRecordModel::mapping() {
  using M = QVRecordModel;
  static const fnd::Fields<M> fields{
      {"coin_title", &M::coin_title},
      {"item_coin", &M::item_coin},
      {"record_time", &M::record_time},
  };
  return fields;
}
