/*
 * Builds praiser records from server dictionaries through mapping(). The "pt" digits are kept raw
 * in pt_ and turned into relative text only when pt() is called.
 */
#include "Circle/Model/QVPraiseModel.h"

#include "Circle/Model/QVCircleTime.h"
#include "Core/QVCircleRecord.h"

std::shared_ptr<QVPraiseModel> QVPraiseModel::fromJson(const fnd::Json& dict) {
  return circleRecordFromJson<QVPraiseModel>(dict);
}

std::vector<std::shared_ptr<QVPraiseModel>> QVPraiseModel::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVPraiseModel>(array);
}

// Formatted on every call, so a list kept open across midnight shows the right day on its next
// read.
std::string QVPraiseModel::pt() const { return QVCircleTime::relativeText(pt_); }

void QVPraiseModel::setPt(std::string digits) { pt_ = std::move(digits); }

const fnd::Fields<QVPraiseModel>& QVPraiseModel::mapping() {
  using M = QVPraiseModel;
  static const fnd::Fields<M> fields{
      {"pern", &M::pern}, {"perp", &M::perp}, {"perid", &M::perid}, {"persex", &M::persex}, {"pt", &M::setPt},
  };
  return fields;
}
