#pragma once
// What the server holds of the user's profile (GET "/rest/3.0/user/info/"), read where a screen
// must show it rather than what this phone last kept: the me tab on each appearance, the profile
// page after a nickname save whose reply was lost.
#include <functional>
#include <string>

#include "foundation/Mapper.h"

struct QVServerProfile {
  static constexpr const char* kPath = "/rest/3.0/user/info/";

  std::string user_name;  // "" when no nickname was set
  std::string portrait;   // path on the image host
  std::string sex;
  std::string birthday;
  std::string height;
  std::string weight;

  static const fnd::Fields<QVServerProfile>& mapping();

  // Asks the server; `done` runs on the main loop with what a reply of status 0 holds, and not at
  // all otherwise (the screen keeps what it shows). A nickname it holds becomes the user default
  // "user_name", the one every own page shows.
  static void read(std::function<void(const QVServerProfile&)> done);
};
