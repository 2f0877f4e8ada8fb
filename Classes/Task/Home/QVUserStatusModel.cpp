/*
 * Maps the JSON keys "activity", "info", "coin" and "aio" onto the status fields, using one shared
 * table built once.
 */
#include "Task/Home/QVUserStatusModel.h"

const fnd::Fields<QVUserStatusModel>& QVUserStatusModel::mapping() {
  using M = QVUserStatusModel;
  static const fnd::Fields<M> fields{
      {"activity", &M::activity},
      {"info", &M::info},
      {"coin", &M::coin},
      {"aio", &M::aio},
  };
  return fields;
}
