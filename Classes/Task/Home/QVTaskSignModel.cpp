/*
 * Maps the three fields of a sign-in reply, each from the key of the same name.
 */
#include "Task/Home/QVTaskSignModel.h"

const fnd::Fields<QVTaskSignModel>& QVTaskSignModel::mapping() {
  using M = QVTaskSignModel;
  static const fnd::Fields<M> fields{
      {"signin_num", &M::signin_num},
      {"coin", &M::coin},
      {"signin_day", &M::signin_day},
  };
  return fields;
}
