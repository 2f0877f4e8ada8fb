/*
 * Tests the two parsers of the device list reply. devicesOfListReply takes only the first group's
 * devices, in order, reading ids and statuses given as strings or numbers. groupsOfListReply keeps
 * each object group in reply order and skips entries that are not objects. A group stays shut
 * unless the reply sets open, and a device field that is not an array gives an empty list. Replies
 * of the wrong shape give empty results from both.
 */
#include "Core/QVDeviceModel.h"
#include "Device/QVDeviceGroup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(QVDeviceModelTest, SourcesAreTheFirstGroupsDevicesInOrder) {
  // The first group mixes a string id and status with numeric ones, and both forms parse. The
  // second group's device is never taken: status "2" becomes kInUse and 1 becomes kBound.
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
  // None of these has an array of devices in a first group object. They cover an empty result, no
  // device key, a device that is not an array, entries that are not objects, an object result, no
  // result, and a top-level array.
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

TEST(QVDeviceModelTest, GroupsKeepReplyOrderAndStartShutUnlessTheReplyOpensThem) {
  // The string entry is skipped, so four entries give three groups. The task_type_id "2" reads as
  // 2.
  const nlohmann::json reply = {
      {"status", 0},
      {"result",
       {{{"task_type_id", "2"}, {"task_type_name", "步数"}, {"open", true},
         {"device", {{{"device_id", 1}, {"device_name", "乐跑"}}, {{"device_id", 2}, {"device_name", "走呗"}}}}},
        "not a group",
        {{"task_type_name", "睡眠"}, {"device", "none"}},
        {{"task_type_name", "血压"}, {"open", false}, {"device", nlohmann::json::array()}}}}};
  auto groups = QVDeviceGroup::groupsOfListReply(reply);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0]->task_type_id, 2);
  EXPECT_TRUE(groups[0]->isOpen());
  ASSERT_EQ(groups[0]->device.size(), 2u);
  EXPECT_EQ(groups[0]->device[1].device_name, "走呗");
  EXPECT_EQ(groups[1]->task_type_name, "睡眠");
  EXPECT_FALSE(groups[1]->isOpen());
  EXPECT_TRUE(groups[1]->device.empty());
  EXPECT_FALSE(groups[2]->isOpen());

  // A result that is a single object rather than an array gives no groups, the same as a missing
  // result or a top-level array.
  for (const auto& other : {nlohmann::json{{"status", 0}, {"result", {{"task_type_name", "步数"}}}},
                            nlohmann::json{{"status", 0}}, nlohmann::json::array()})
    EXPECT_TRUE(QVDeviceGroup::groupsOfListReply(other).empty()) << other.dump();
}

}  // namespace
