#pragma once
// A day's record as the reward row and its claim read it, mapped once from the day-records reply
// (its keys are the server's: "a", "dv", "cn", "cg", "t"). Numbers the row shows stay texts as
// the reply wrote them.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Mapper.h"

struct QVRewardRecord {
  std::string met;          // "a": "1" when the day's target was met
  std::string doneValue;    // "dv": steps, minutes or check-ins
  std::string coins;        // "cn": coins the day earns
  int64_t coinsCollected = 0;  // "cg": 1 once the day's coins were collected
  std::string targetID;     // "t": the target in force that day, which the claim names

  bool isMet() const { return met == "1"; }
  bool collected() const { return coinsCollected == 1; }

  static const fnd::Fields<QVRewardRecord>& mapping();
};
