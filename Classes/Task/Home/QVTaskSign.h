#pragma once
// The daily sign-in state (the "sign" object of the task list reply). The coin total is also kept
// as the user default "total_coin" for the coin shop: mapping a total writes it there.
#include "foundation/Mapper.h"

class QVTaskSign {
 public:
  double signin_coin = 0;  // today's sign-in
  double next_coin = 0;    // tomorrow's sign-in
  int signin_num = 0;
  int is_signin = 0;  // 1 once signed in today

  double total_coin() const { return total_coin_; }
  // Keeps the number, then stores its decimal text ("3000", "12.5") as the user default "total_coin".
  void setTotal_coin(double value);

  static const fnd::Fields<QVTaskSign>& mapping();

 private:
  double total_coin_ = 0;
};
