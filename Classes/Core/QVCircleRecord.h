#pragma once
// What the circle records share: creation from reply JSON through their field tables.
#include <memory>
#include <vector>

#include "foundation/Mapper.h"

template <fnd::Mappable T>
std::shared_ptr<T> circleRecordFromJson(const fnd::Json& dict) {
  auto record = std::make_shared<T>();
  fnd::mapInto(*record, dict);
  return record;
}

// Not an array: none. Elements that are not objects give empty records, keeping positions.
template <fnd::Mappable T>
std::vector<std::shared_ptr<T>> circleRecordsFromJson(const fnd::Json& array) {
  std::vector<std::shared_ptr<T>> out;
  if (!fnd::mapping_detail::isArray(array)) return out;
  const std::size_t n = fnd::mapping_detail::arraySize(array);
  out.reserve(n);
  for (std::size_t k = 0; k < n; ++k) out.push_back(circleRecordFromJson<T>(fnd::mapping_detail::arrayElement(array, k)));
  return out;
}
