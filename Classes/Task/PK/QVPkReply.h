#pragma once
// The arena's replies as records, mapped once where they arrive: the day's quota ("limit",
// "left") and the opponents of a list ("uid", "name", "portrait", "data").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Json.h"
#include "foundation/Mapper.h"

struct QVPkQuota {
  // Absent when the reply leaves the key out: the card then shows no count.
  std::optional<int64_t> limit;  // "limit": attempts a day
  std::optional<int64_t> left;   // "left": attempts left today

  void setLimit(fnd::Json value);
  void setLeft(fnd::Json value);

  static const fnd::Fields<QVPkQuota>& mapping();
};

struct QVPkOpponent {
  fnd::Json uid;         // sent back as given in the report (null when absent)
  std::string name;      // the nickname ("" when not set)
  std::string portrait;  // the avatar's path on the picture host
  std::string data;      // the opponent's value, as text, compared against ours

  static const fnd::Fields<QVPkOpponent>& mapping();
};

// An opponent list in the reply's order; an element that is not a dictionary stays empty and
// plays no card.
using QVPkOpponents = std::vector<std::optional<QVPkOpponent>>;
QVPkOpponents pkOpponentsFrom(const fnd::Json& rows);
