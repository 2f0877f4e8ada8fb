/*
 * Maps the reply's four keys onto the task's fields; the table is built on the first call and
 * shared after that.
 */
#include "Task/Select/QVTasksModel.h"

const fnd::Fields<QVTasksModel>& QVTasksModel::mapping() {
  using M = QVTasksModel;
  static const fnd::Fields<M> fields{
      {"task_id", &M::task_id},
      {"target_id", &M::target_id},
      {"target_type_id", &M::target_type_id},
      {"target_desc", &M::target_desc},
  };
  return fields;
}
