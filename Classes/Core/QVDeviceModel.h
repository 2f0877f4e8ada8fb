#pragma once
// One partner device or application (or the phone itself, named "手机"), as the device list
// reply gives it; every field takes the reply key of its own name.
#include "foundation/Mapper.h"

#include <string>
#include <vector>

class QVDeviceModel {
 public:
  enum Status { kNotBound = 0, kBound = 1, kInUse = 2 };  // kInUse: the task asked about uses it

  std::string app_name;
  std::string device_desc;
  int bind_type = 0;
  std::string device_jump_url;  // the partner's authorisation page
  std::string device_name;
  std::string param_name;  // the query parameter that brings the authorisation code back
  std::string device_title;
  int device_id = 0;
  std::string device_logo;  // below the image host
  std::string app_addr;
  std::string device_function;
  int status = kNotBound;

  // The "device" array of the first group of a GET "/rest/3.0/device/list/" reply, in the order
  // received; none when the reply holds no such array.
  static std::vector<QVDeviceModel> devicesOfListReply(const fnd::Json& reply);

  static const fnd::Fields<QVDeviceModel>& mapping();
};
