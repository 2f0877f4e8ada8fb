#pragma once
// The "result" of GET "/rest/3.0/task/all/": the task types of every group ("types" by "gid"),
// flattened in the order of "groups", and each type's tasks ("tasks" by "tid"). Ids are looked up
// as decimal text, whatever kind the reply gave them in.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "foundation/Mapper.h"

struct TaskLibraryReply {
  struct Task {
    nlohmann::json task_id;  // as the reply gave it (number or text): the intro page sends it on
    std::string task_name;
    std::string icon;
    std::string is_doing;  // "0" until the user joins
    std::string is_new;    // "1" marks a new task
    std::string html;      // the introduction page
    std::string remind_msg;
    int remind_status = 0;
    int limit = 0;
    int defaultTarget = 0;  // "default": the target id the intro page pre-chooses

    static const fnd::Fields<Task>& mapping();
  };
  struct Type {
    std::string tid;
    std::string tname;

    static const fnd::Fields<Type>& mapping();
  };

  std::vector<Type> types;
  std::map<std::string, std::vector<Task>> tasks;

  // Lenient: a missing or mistyped member gives no types or no tasks.
  static TaskLibraryReply fromResult(const nlohmann::json& result);

  // The tasks of the type at `index` (null for an index out of range or a type without tasks).
  const std::vector<Task>* tasksOfType(std::size_t index) const;
};
