#pragma once
// The target groups of a task: the "result" of GET "/rest/3.0/task/target/", shared by every
// target sheet (the intro page's and the task pages'). Groups keep the reply's order; the target
// rows of a group are looked up by its "gid" written as decimal text. Ids stay the text the reply
// gave, which is what the sheets send back.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Mapper.h"

struct TargetGroupsReply {
  struct Group {
    std::string gid;
    std::string gname;
    static const fnd::Fields<Group>& mapping();
  };
  struct Target {
    std::string task_id;
    std::string target_id;
    std::string target_desc;
    std::string coin;
    std::optional<std::string> time;  // default reminder time; none when the row has none
    std::string days;                 // default reminder weekdays, Monday first
    void set_time(std::string value) { time = std::move(value); }
    static const fnd::Fields<Target>& mapping();
  };

  std::vector<Group> groups;                              // "groups"
  std::map<std::string, std::vector<Target>> targets;     // "targets", by gid text

  static const fnd::Fields<TargetGroupsReply>& mapping();

  // Lenient: a non-object, missing or mistyped member gives no groups or no rows.
  static TargetGroupsReply fromResult(const nlohmann::json& result);

  // The rows of the group at `index` (empty for an index out of range or a group without rows).
  const std::vector<Target>& targetsOfGroup(std::size_t index) const;
  // Row 0 of group 0, whose "time" and "days" are the task's default reminder.
  const Target* firstTarget() const;
  // Exactly one group, holding exactly one row: nothing to choose.
  bool hasSingleTarget() const;
  // Some group has a row to choose.
  bool offersTargets() const;
};
