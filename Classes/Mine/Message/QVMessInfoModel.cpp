#include "Mine/Message/QVMessInfoModel.h"

#include "Mine/Message/QVNoticeTime.h"

std::string QVMessInfoModel::timeText() const { return QVMessageTimeText(std::to_string(t)); }

std::vector<std::shared_ptr<QVMessInfoModel>> QVMessInfoModel::arrayFromJson(const fnd::Json& array) {
  std::vector<std::shared_ptr<QVMessInfoModel>> out;
  if (!fnd::mapping_detail::isArray(array)) return out;
  const std::size_t n = fnd::mapping_detail::arraySize(array);
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    auto record = std::make_shared<QVMessInfoModel>();
    fnd::mapInto(*record, fnd::mapping_detail::arrayElement(array, k));
    out.push_back(std::move(record));
  }
  return out;
}

const fnd::Fields<QVMessInfoModel>& QVMessInfoModel::mapping() {
  using M = QVMessInfoModel;
  static const fnd::Fields<M> fields{
      {"messNew", "new", &M::messNew}, {"tid", &M::tid}, {"c", &M::c},
      {"t", &M::t},                    {"ti", &M::ti},   {"tn", &M::tn},
  };
  return fields;
}
