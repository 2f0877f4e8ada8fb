/*
 * Turns the device list reply into QVDeviceModel values through a field table of reply keys to
 * members.
 */
#include "Core/QVDeviceModel.h"

#include <nlohmann/json.hpp>

#include "Core/QVListReply.h"

std::vector<QVDeviceModel> QVDeviceModel::devicesOfListReply(const fnd::Json& reply) {
  const fnd::Json* result = QVListReply::rows(reply);
  // Only the first group is read; a missing or empty result gives no devices.
  if (!result || result->empty()) return {};
  const fnd::Json* devices = fnd::member(result->front(), "device");
  if (!devices || !devices->is_array()) return {};
  return fnd::mapArray<QVDeviceModel>(*devices);
}

const fnd::Fields<QVDeviceModel>& QVDeviceModel::mapping() {
  using M = QVDeviceModel;
  // Built once on first call and shared; each entry binds one reply key to the member it fills.
  static const fnd::Fields<M> fields{
      {"app_name", &M::app_name},
      {"device_desc", &M::device_desc},
      {"bind_type", &M::bind_type},
      {"device_jump_url", &M::device_jump_url},
      {"device_name", &M::device_name},
      {"param_name", &M::param_name},
      {"device_title", &M::device_title},
      {"device_id", &M::device_id},
      {"device_logo", &M::device_logo},
      {"app_addr", &M::app_addr},
      {"device_function", &M::device_function},
      {"status", &M::status},
  };
  return fields;
}
