/*
 * Maps the reply keys "did", "name" and "tid" onto the members of the same names; the table is
 * built once.
 */
#include "Task/Home/QVDataSourceModel.h"

const fnd::Fields<QVDataSourceModel>& QVDataSourceModel::mapping() {
  using M = QVDataSourceModel;
  static const fnd::Fields<M> fields{
      {"did", &M::did},
      {"name", &M::name},
      {"tid", &M::tid},
  };
  return fields;
}
