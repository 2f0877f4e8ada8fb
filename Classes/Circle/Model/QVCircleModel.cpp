/*
 * Maps two circle records from JSON through the shared circle-record helpers. QVCircleModel reads
 * "ti" through setTi, which replaces anything but an array with an empty array. QVMineTitle reads
 * the same keys but stores "ti" directly.
 */
#include "Circle/Model/QVCircleModel.h"

#include "Core/QVCircleRecord.h"

// For example, a null or object "ti" becomes [], so any code that walks the list sees no entries.
void QVCircleModel::setTi(fnd::Json value) { ti = value.is_array() ? std::move(value) : fnd::Json::array(); }

std::shared_ptr<QVCircleModel> QVCircleModel::fromJson(const fnd::Json& dict) {
  return circleRecordFromJson<QVCircleModel>(dict);
}

std::vector<std::shared_ptr<QVCircleModel>> QVCircleModel::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVCircleModel>(array);
}

const fnd::Fields<QVCircleModel>& QVCircleModel::mapping() {
  using M = QVCircleModel;
  static const fnd::Fields<M> fields{
      {"cn", &M::cn},   {"tids", &M::tids}, {"image", &M::image},
      {"cinitial", &M::cinitial}, {"cid", &M::cid},   {"ti", &M::setTi},
  };
  return fields;
}

std::shared_ptr<QVMineTitle> QVMineTitle::fromJson(const fnd::Json& dict) {
  return circleRecordFromJson<QVMineTitle>(dict);
}

std::vector<std::shared_ptr<QVMineTitle>> QVMineTitle::arrayFromJson(const fnd::Json& array) {
  return circleRecordsFromJson<QVMineTitle>(array);
}

const fnd::Fields<QVMineTitle>& QVMineTitle::mapping() {
  using M = QVMineTitle;
  static const fnd::Fields<M> fields{
      {"cn", &M::cn},   {"tids", &M::tids}, {"image", &M::image},
      {"cinitial", &M::cinitial}, {"cid", &M::cid},   {"ti", &M::ti},
  };
  return fields;
}
