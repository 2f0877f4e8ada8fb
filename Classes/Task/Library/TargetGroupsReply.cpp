#include "Task/Library/TargetGroupsReply.h"

#include <nlohmann/json.hpp>

#include "foundation/Json.h"

TargetGroupsReply TargetGroupsReply::fromResult(const nlohmann::json& result) {
  TargetGroupsReply reply;
  const fnd::Json* groups = fnd::member(result, "groups");
  if (groups && groups->is_array()) {
    for (const auto& g : *groups) reply.groups.push_back({fnd::textValue(g, "gid"), fnd::textValue(g, "gname")});
  }
  const fnd::Json* targets = fnd::member(result, "targets");
  if (targets && targets->is_object()) {
    for (auto it = targets->begin(); it != targets->end(); ++it) {
      if (!it.value().is_array()) continue;
      auto& rows = reply.targets[it.key()];
      for (const auto& t : it.value()) {
        const fnd::Json* time = fnd::member(t, "time");
        rows.push_back({fnd::textValue(t, "task_id"), fnd::textValue(t, "target_id"), fnd::textValue(t, "target_desc"),
                        fnd::textValue(t, "coin"),
                        time && !time->is_null() ? std::optional<std::string>(fnd::textValue(*time)) : std::nullopt,
                        fnd::textValue(t, "days")});
      }
    }
  }
  return reply;
}

const std::vector<TargetGroupsReply::Target>& TargetGroupsReply::targetsOfGroup(std::size_t index) const {
  static const std::vector<Target> none;
  if (index >= groups.size()) return none;
  auto it = targets.find(groups[index].gid);
  return it == targets.end() ? none : it->second;
}

const TargetGroupsReply::Target* TargetGroupsReply::firstTarget() const {
  const auto& rows = targetsOfGroup(0);
  return rows.empty() ? nullptr : &rows.front();
}

bool TargetGroupsReply::hasSingleTarget() const { return groups.size() == 1 && targetsOfGroup(0).size() == 1; }

bool TargetGroupsReply::offersTargets() const {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (!targetsOfGroup(i).empty()) return true;
  }
  return false;
}
