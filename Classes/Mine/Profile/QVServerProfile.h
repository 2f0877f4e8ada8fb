#pragma once
// What the server holds of the user's profile (GET "/rest/3.0/user/info/"), read where a screen
// must show it rather than what this phone last kept: the me tab on each appearance, the profile
// page after a nickname save whose reply was lost. What this phone keeps follows each read: the
// user default "user_name", the kept account's nickname and portrait, and the avatar file, so
// every own page shows what the server holds.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Mapper.h"

struct QVServerProfile {
  static constexpr const char* kPath = "/rest/3.0/user/info/";
  // Said when the phone cannot keep a nickname the server took (a full or read-only home); the
  // avatar's counterpart is QVAvatarFile::kNotKept.
  static constexpr const char* kNicknameNotKept = "昵称未能保存到手机，请检查存储空间";
  static constexpr const char* kProfileNotKept = "头像和昵称未能保存到手机，请检查存储空间";

  std::string user_name;  // "" when no nickname was set
  std::string portrait;   // path on the image host
  std::string sex;
  std::string birthday;
  std::string height;
  std::string weight;

  static const fnd::Fields<QVServerProfile>& mapping();

  // Asks the server; `done` runs on the main loop with what a reply of status 0 holds, and not at
  // all otherwise (the screen keeps what it shows). Before it, what the phone keeps is brought to
  // the reply: a nickname it holds becomes the user default "user_name" and the kept account's;
  // a portrait it holds becomes the account's, and the avatar file is fetched again from the image
  // host while it holds no picture or one of an older portrait. What the home cannot keep is said
  // once, not again until it has kept it. A read begun before a save made here (tookHere)
  // answers the screen but keeps nothing.
  static void read(std::function<void(const QVServerProfile&)> done);

  // The server took this phone's nickname or portrait (none: not part of the save): the kept
  // account holds it now, and the avatar file, written by the page that picked it, is the
  // portrait's picture. False when the home could not keep the account.
  static bool tookHere(const std::optional<std::string>& user_name, const std::optional<std::string>& portrait);
  // Held by a page from the moment it writes a picked picture to the avatar file until the server
  // took it or refused it: meanwhile reads leave the account's portrait and the file alone, since
  // the file holds a picture the server does not have yet.
  [[nodiscard]] static std::shared_ptr<void> pictureOnItsWay();
  // What the phone could not keep (the avatar, the nickname or both), said in the profile pages'
  // way; a read's keeping says it no more until the phone has kept it again.
  static void sayNotKept(bool avatar, bool nickname);
};
