/*
 * Maps the sign-in object. total_coin is mapped through its setter, so every mapped total is also
 * written to the "total_coin" user default.
 */
#include "Task/Home/QVTaskSign.h"

#include "foundation/UserDefaults.h"

#include <nlohmann/json.hpp>

void QVTaskSign::setTotal_coin(double value) {
  total_coin_ = value;
  fnd::UserDefaults::standard().setString("total_coin", fnd::textValue(fnd::Json(value)));
}

const fnd::Fields<QVTaskSign>& QVTaskSign::mapping() {
  using M = QVTaskSign;
  static const fnd::Fields<M> fields{
      {"total_coin", &M::setTotal_coin},
      {"signin_coin", &M::signin_coin},
      {"next_coin", &M::next_coin},
      {"signin_num", &M::signin_num},
      {"is_signin", &M::is_signin},
  };
  return fields;
}
