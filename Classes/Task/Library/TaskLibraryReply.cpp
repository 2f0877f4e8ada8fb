/*
 * Maps the library reply in two steps. The private Result mirrors the raw "groups", "types" and
 * "tasks" members. fromResult then joins the types of each group into one list, in "groups" order,
 * while tasks stay keyed by tid for tasksOfType.
 */
#include "Task/Library/TaskLibraryReply.h"

#include "foundation/Json.h"

namespace {

// Only a group's gid is read, as the key for its types.
struct Group {
  std::string gid;

  static const fnd::Fields<Group>& mapping() {
    static const fnd::Fields<Group> fields{{"gid", &Group::gid}};
    return fields;
  }
};

struct Result {
  std::vector<Group> groups;
  std::map<std::string, std::vector<TaskLibraryReply::Type>> types;
  std::map<std::string, std::vector<TaskLibraryReply::Task>> tasks;

  static const fnd::Fields<Result>& mapping() {
    static const fnd::Fields<Result> fields{
        {"groups", &Result::groups}, {"types", &Result::types}, {"tasks", &Result::tasks}};
    return fields;
  }
};

}  // namespace

const fnd::Fields<TaskLibraryReply::Task>& TaskLibraryReply::Task::mapping() {
  using M = Task;
  static const fnd::Fields<M> fields{
      {"task_id", &M::task_id},       {"task_name", &M::task_name},         {"icon", &M::icon},
      {"is_doing", &M::is_doing},     {"is_new", &M::is_new},               {"html", &M::html},
      {"remind_msg", &M::remind_msg}, {"remind_status", &M::remind_status}, {"limit", &M::limit},
      {"defaultTarget", "default", &M::defaultTarget},
  };
  return fields;
}

const fnd::Fields<TaskLibraryReply::Type>& TaskLibraryReply::Type::mapping() {
  static const fnd::Fields<Type> fields{{"tid", &Type::tid}, {"tname", &Type::tname}};
  return fields;
}

TaskLibraryReply TaskLibraryReply::fromResult(const nlohmann::json& result) {
  Result mapped = fnd::map<Result>(result);
  TaskLibraryReply reply;
  // Tasks move over whole, including those of types that no group lists.
  reply.tasks = std::move(mapped.tasks);
  for (const Group& group : mapped.groups) {
    // Example: groups [g2, g1] with types {g1: [A], g2: [B, C]} give the list B, C, A. A gid with
    // no types adds nothing, and a types entry no group names is dropped.
    auto it = mapped.types.find(group.gid);
    if (it != mapped.types.end()) reply.types.insert(reply.types.end(), it->second.begin(), it->second.end());
  }
  return reply;
}

const std::vector<TaskLibraryReply::Task>* TaskLibraryReply::tasksOfType(std::size_t index) const {
  if (index >= types.size()) return nullptr;
  auto it = tasks.find(types[index].tid);
  return it == tasks.end() ? nullptr : &it->second;
}
