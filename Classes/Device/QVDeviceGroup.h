#pragma once
// One group of partners for one kind of task, as the device list reply gives it. The list page
// folds a group open or shut by flipping `open`; a reply without "open" starts it shut.
#include "Core/QVDeviceModel.h"
#include "foundation/Mapper.h"

#include <memory>
#include <string>
#include <vector>

class QVDeviceGroup {
 public:
  int task_type_id = 0;
  std::string task_type_name;
  std::vector<QVDeviceModel> device;  // in reply order
  bool open = false;

  bool isOpen() const { return open; }

  // Every group of a GET "/rest/3.0/device/list/" reply, in order; none when its "result" is no
  // array. Elements that are no objects are no groups and are left out.
  static std::vector<std::shared_ptr<QVDeviceGroup>> groupsOfListReply(const fnd::Json& reply);

  static const fnd::Fields<QVDeviceGroup>& mapping();
};
