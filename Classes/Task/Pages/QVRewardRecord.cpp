#include "Task/Pages/QVRewardRecord.h"

const fnd::Fields<QVRewardRecord>& QVRewardRecord::mapping() {
  using M = QVRewardRecord;
  static const fnd::Fields<M> fields{
      {"met", "a", &M::met},
      {"doneValue", "dv", &M::doneValue},
      {"coins", "cn", &M::coins},
      {"coinsCollected", "cg", &M::coinsCollected},
      {"targetID", "t", &M::targetID},
  };
  return fields;
}
