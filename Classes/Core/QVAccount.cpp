/*
 * Maps the account from JSON by field name, archives it whole to one Documents file and decodes it
 * again on each request. The sign-out helpers delete that file together with the image disk cache
 * and local notifications; removeSignedInUser also removes the avatar file and the per-user
 * defaults.
 */
#include "Core/QVAccount.h"

#include "Core/QVCategory.h"
#include "Core/QVOwnAvatar.h"
#include "foundation/Json.h"
#include "foundation/KeyedArchive.h"
#include "foundation/UserDefaults.h"
#include "net/ImageLoader.h"
#include "services/LocalNotifications.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

namespace {
constexpr const char* kArchiveName = "account.data";
}

// The function-local static is built once on first use and then shared by every caller.
const fnd::Fields<QVAccount>& QVAccount::mapping() {
  static const fnd::Fields<QVAccount> fields{
      {"token", &QVAccount::token},
      {"user_id", &QVAccount::user_id},
      {"is_new", &QVAccount::is_new},
      {"coin", &QVAccount::coin},
      {"third_sex", &QVAccount::third_sex},
      {"third_type", &QVAccount::third_type},
      {"phone", &QVAccount::phone},
      {"sex", &QVAccount::sex},
      {"third_name", &QVAccount::third_name},
      {"third_portrait", &QVAccount::third_portrait},
      {"weight", &QVAccount::weight},
      {"register_time", &QVAccount::register_time},
      {"user_name", &QVAccount::user_name},
      {"portrait", &QVAccount::portrait},
      {"birthday", &QVAccount::birthday},
      {"height", &QVAccount::height},
      {"third_open_id", &QVAccount::third_open_id},
  };
  return fields;
}

std::shared_ptr<QVAccount> QVAccount::accountWithDict(const fnd::Json& dict) {
  auto account = std::make_shared<QVAccount>();
  fnd::mapInto(*account, dict, fnd::KeyBy::name);
  return account;
}

// phone is a string, so it is wrapped in a Json for intValue to read as a number; the text "-1"
// means no phone.
bool QVAccount::hasPhone() const { return fnd::intValue(fnd::Json(phone)) != -1; }

bool QVAccount::save() const {
  fnd::KeyedArchiver archiver;
  archiver.encodeRecord(*this);
  // The path goes through appendDocumentDir, like the reads and the removal, so all of them name
  // the same file.
  return archiver.archiveToFile(QVCategory::appendDocumentDir(kArchiveName));
}

std::shared_ptr<QVAccount> QVAccount::accountFromSandBox() {
  auto unarchiver = fnd::KeyedUnarchiver::fromFile(QVCategory::appendDocumentDir(kArchiveName));
  if (!unarchiver) return nullptr;
  // Each call decodes the file afresh, so what save() wrote shows on the next read.
  return std::make_shared<QVAccount>(unarchiver->decodeRecord<QVAccount>());
}

std::string QVAccount::currentToken() {
  auto account = accountFromSandBox();
  return account ? account->token : std::string();
}

void QVAccount::Loginout() {
  net::ImageLoader::shared().clearDisk();
  std::error_code ec;
  // The error_code overload neither throws nor reports when the file is already gone.
  std::filesystem::remove(QVCategory::appendDocumentDir(kArchiveName), ec);
  svc::LocalNotifications::cancelAll();
}

void QVAccount::removeSignedInUser() {
  // Loginout runs first, so the archive, cache and notifications go before the avatar and
  // defaults.
  Loginout();
  std::error_code ec;
  std::filesystem::remove(QVOwnAvatar::path(), ec);
  auto& defaults = fnd::UserDefaults::standard();
  for (const char* key : {"user_name", "sex", "age", "height", "weight", "physicalNum", "invite_coin",
                          "total_coin", "discoverySumCount"})
    defaults.removeObjectForKey(key);
  // Writes the removals out at once.
  defaults.synchronize();
}
