/*
 * Maps the four task-info keys of a server dictionary onto the matching fields of the typed
 * record.
 */
#include "Circle/Model/QVMineTaskInfo.h"

const fnd::Fields<QVMineTaskInfo>& QVMineTaskInfo::mapping() {
  using M = QVMineTaskInfo;
  static const fnd::Fields<M> fields{
      {"tid", &M::tid},
      {"tgid", &M::tgid},
      {"tn", &M::tn},
      {"tgd", &M::tgd},
  };
  return fields;
}
