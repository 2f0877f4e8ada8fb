/*
 * Maps each short reply key onto the member of the same name; the table is built once on first
 * call.
 */
#include "Task/Home/QVQueryTaskData.h"

const fnd::Fields<QVQueryTaskData>& QVQueryTaskData::mapping() {
  using M = QVQueryTaskData;
  static const fnd::Fields<M> fields{
      {"a", &M::a},   {"c", &M::c}, {"cg", &M::cg}, {"cn", &M::cn}, {"d", &M::d},
      {"dv", &M::dv}, {"rd", &M::rd}, {"t", &M::t},  {"tid", &M::tid}, {"tv", &M::tv},
  };
  return fields;
}
