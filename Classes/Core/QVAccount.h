#pragma once
// The signed-in user. It lives only as the archive Documents/"account.data": every reader asks
// accountFromSandBox() again, and the user is signed in exactly when the archive can be read.
#include "foundation/Mapper.h"

#include <cstdint>
#include <memory>
#include <string>

class QVAccount {
 public:
  std::string token;
  int64_t user_id = 0;
  int64_t is_new = 0;
  int64_t coin = 0;
  std::string third_sex;
  std::string third_type;
  std::string phone;  // integer value -1: no phone bound
  std::string sex;    // "-1" not chosen yet, "1" male, "0" female
  std::string third_name;
  std::string third_portrait;
  std::string weight;
  std::string register_time;  // "yyyyMMddHHmmss"
  std::string user_name;      // "" when no nickname was set
  std::string portrait;
  std::string birthday;
  std::string height;
  std::string third_open_id;  // "" when no WeChat account is bound

  // A phone number is bound unless `phone` reads as the number -1.
  bool hasPhone() const;

  // Each field from the entry of the same name; a missing entry leaves the field empty.
  static std::shared_ptr<QVAccount> accountWithDict(const fnd::Json& dict);
  // Replaces the archive whole; false when it could not be written.
  bool save() const;
  // None when nobody is signed in (no archive, or one that cannot be read).
  static std::shared_ptr<QVAccount> accountFromSandBox();
  // The archived account's token, read afresh; "" when nobody is signed in.
  static std::string currentToken();
  // The local part of signing out: image disk cache, the archive, every local notification.
  static void Loginout();
  // Everything of the signed-in user on this device, for both sign-out roads: Loginout, the avatar
  // file and the per-user defaults, so the next account never sees this one's profile or counts.
  // Device keys ("app_version", "regIDString", guide and route flags) stay.
  static void removeSignedInUser();

  static const fnd::Fields<QVAccount>& mapping();
};
