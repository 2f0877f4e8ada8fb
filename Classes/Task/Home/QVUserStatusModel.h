#pragma once
// The user's status flags.
#include "foundation/Mapper.h"

class QVUserStatusModel {
 public:
  int activity = 0;  // non-zero: news on the prize activities
  int info = 0;      // 1: unread messages
  int coin = 0;
  int aio = 0;  // unread health reports

  static const fnd::Fields<QVUserStatusModel>& mapping();
};
