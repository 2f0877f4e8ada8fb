/*
 * Turns the device list reply into group objects through the shared field mapping.
 */
#include "Device/QVDeviceGroup.h"

#include "Core/QVListReply.h"

#include <nlohmann/json.hpp>

std::vector<std::shared_ptr<QVDeviceGroup>> QVDeviceGroup::groupsOfListReply(const fnd::Json& reply) {
  std::vector<std::shared_ptr<QVDeviceGroup>> groups;
  const fnd::Json* result = QVListReply::rows(reply);
  if (!result) return groups;
  for (const auto& element : *result) {
    if (!element.is_object()) continue;
    auto group = std::make_shared<QVDeviceGroup>();
    // Each field is filled from its key in mapping(); a key that is absent leaves that field's
    // default.
    fnd::mapInto(*group, element);
    groups.push_back(std::move(group));
  }
  return groups;
}

const fnd::Fields<QVDeviceGroup>& QVDeviceGroup::mapping() {
  using M = QVDeviceGroup;
  // Built once and shared by every mapping call.
  static const fnd::Fields<M> fields{
      {"task_type_id", &M::task_type_id},
      {"task_type_name", &M::task_type_name},
      {"device", &M::device},
      {"open", &M::open},
  };
  return fields;
}
