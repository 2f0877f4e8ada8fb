/*
 * Maps the target reply and answers the sheets' questions about it. Every lookup goes through
 * targetsOfGroup, which turns a group index into its gid and that gid into its rows. A missing
 * group or rows gives a shared empty list instead of failing.
 */
#include "Task/Library/TargetGroupsReply.h"

#include <nlohmann/json.hpp>


const fnd::Fields<TargetGroupsReply::Group>& TargetGroupsReply::Group::mapping() {
  static const fnd::Fields<Group> fields{{"gid", &Group::gid}, {"gname", &Group::gname}};
  return fields;
}

const fnd::Fields<TargetGroupsReply::Target>& TargetGroupsReply::Target::mapping() {
  static const fnd::Fields<Target> fields{
      {"task_id", &Target::task_id},         {"target_id", &Target::target_id}, {"target_desc", &Target::target_desc},
      {"coin", &Target::coin},               {"time", &Target::set_time},       {"days", &Target::days},
  };
  return fields;
}

const fnd::Fields<TargetGroupsReply>& TargetGroupsReply::mapping() {
  static const fnd::Fields<TargetGroupsReply> fields{
      {"groups", &TargetGroupsReply::groups},
      {"targets", &TargetGroupsReply::targets},
  };
  return fields;
}

TargetGroupsReply TargetGroupsReply::fromResult(const nlohmann::json& result) {
  return fnd::map<TargetGroupsReply>(result);
}

const std::vector<TargetGroupsReply::Target>& TargetGroupsReply::targetsOfGroup(std::size_t index) const {
  // One static empty vector serves every miss, so the returned reference stays valid after the
  // call.
  static const std::vector<Target> none;
  if (index >= groups.size()) return none;
  auto it = targets.find(groups[index].gid);
  return it == targets.end() ? none : it->second;
}

const TargetGroupsReply::Target* TargetGroupsReply::firstTarget() const {
  const auto& rows = targetsOfGroup(0);
  return rows.empty() ? nullptr : &rows.front();
}

// One group with one row gives true. One group with two rows, or two groups, gives false.
bool TargetGroupsReply::hasSingleTarget() const { return groups.size() == 1 && targetsOfGroup(0).size() == 1; }

bool TargetGroupsReply::offersTargets() const {
  // Returns at the first group with rows; a group whose gid has no entry in targets counts as
  // empty.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (!targetsOfGroup(i).empty()) return true;
  }
  return false;
}
