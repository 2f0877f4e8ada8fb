#pragma once
// The result of a sign-in.
#include "foundation/Mapper.h"

class QVTaskSignModel {
 public:
  int signin_num = 0;  // consecutive days, today included
  int coin = 0;        // coins this sign-in gave
  int signin_day = 0;

  static const fnd::Fields<QVTaskSignModel>& mapping();
};
