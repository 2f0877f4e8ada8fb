#include "QVDeviceModel.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(QVDeviceModelTest, SourcesAreTheFirstGroupsDevicesInOrder) {
  const nlohmann::json reply = {
      {"status", 0},
      {"result",
       {{{"task_type_id", 1},
         {"device",
          {{{"device_id", "1203001"}, {"device_name", "睡眠带"}, {"status", "2"}, {"param_name", "code"}},
           {{"device_id", 1000000}, {"device_name", "手机"}, {"status", 1}}}}},
        {{"device", {{{"device_id", 9}}}}}}}};
  auto devices = QVDeviceModel::devicesOfListReply(reply);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].device_id, 1203001);
  EXPECT_EQ(devices[0].status, QVDeviceModel::kInUse);
  EXPECT_EQ(devices[0].param_name, "code");
  EXPECT_EQ(devices[1].device_name, "手机");
  EXPECT_EQ(devices[1].status, QVDeviceModel::kBound);
}

TEST(QVDeviceModelTest, RepliesWithoutSourcesGiveNone) {
  const nlohmann::json replies[] = {
      {{"status", 0}, {"result", nlohmann::json::array()}},
      {{"status", 0}, {"result", {{{"task_type_id", 1}}}}},
      {{"status", 0}, {"result", {{{"device", "none"}}}}},
      {{"status", 0}, {"result", {1, 2}}},
      {{"status", 0}, {"result", nlohmann::json::object()}},
      {{"status", 0}},
      nlohmann::json::array(),
  };
  for (const auto& reply : replies) EXPECT_TRUE(QVDeviceModel::devicesOfListReply(reply).empty()) << reply.dump();
}

}  // namespace
