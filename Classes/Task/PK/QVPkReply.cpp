/*
 * Maps the arena's replies into records: quota counts through setters using fnd::intValue,
 * opponents field by field, and a rows array element by element.
 */
#include "Task/PK/QVPkReply.h"

void QVPkQuota::setLimit(fnd::Json value) { limit = fnd::intValue(value); }
void QVPkQuota::setLeft(fnd::Json value) { left = fnd::intValue(value); }

const fnd::Fields<QVPkQuota>& QVPkQuota::mapping() {
  static const fnd::Fields<QVPkQuota> fields{{"limit", &QVPkQuota::setLimit}, {"left", &QVPkQuota::setLeft}};
  return fields;
}

const fnd::Fields<QVPkOpponent>& QVPkOpponent::mapping() {
  using M = QVPkOpponent;
  static const fnd::Fields<M> fields{
      {"uid", &M::uid}, {"name", &M::name}, {"portrait", &M::portrait}, {"data", &M::data}};
  return fields;
}

QVPkOpponents pkOpponentsFrom(const fnd::Json& rows) {
  QVPkOpponents list;
  // A value that is not an array gives an empty list.
  if (!rows.is_array()) return list;
  for (const fnd::Json& row : rows) {
    // Non-object rows keep their place as empty entries, so card indexes still follow the reply's
    // order.
    if (row.is_object()) list.emplace_back(fnd::map<QVPkOpponent>(row));
    else list.emplace_back();
  }
  return list;
}
