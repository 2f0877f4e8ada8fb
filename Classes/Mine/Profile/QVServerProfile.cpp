#include "Mine/Profile/QVServerProfile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVOwnAvatar.h"
#include "Core/QVReplyStatus.h"
#include "Mine/Profile/QVAvatarFile.h"
#include "foundation/FileUtil.h"
#include "foundation/ProcessReset.h"
#include "foundation/UserDefaults.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "widgets/ProgressHUD.h"

namespace {

// Counts the saves the server took from this phone: a read begun before one may answer with what
// the server held before it, which must not overwrite what the save kept.
std::uint64_t savesTaken = 0;
std::vector<std::weak_ptr<void>> picturesOnTheirWay;
// What the phone could not keep and said so: a home stays full across appearances.
struct Said {
  bool avatar = false;
  bool nickname = false;
} said;

const bool serverProfileResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::App, [] {
  savesTaken = 0;
  picturesOnTheirWay.clear();
  said = {};
});

bool aPictureOnItsWay() {
  std::erase_if(picturesOnTheirWay, [](const std::weak_ptr<void>& p) { return p.expired(); });
  return !picturesOnTheirWay.empty();
}

void sayOnce(bool avatar, bool nickname) {
  avatar = avatar && !said.avatar;
  nickname = nickname && !said.nickname;
  if (avatar || nickname) QVServerProfile::sayNotKept(avatar, nickname);
}

// The picture of `portrait` into the avatar file, as the profile pages write it (300 × 300 PNG),
// unless what the file should hold changed while it came.
void fetchAvatar(const std::string& portrait, std::uint64_t began) {
  std::optional<std::string> before = fnd::readFile(QVOwnAvatar::path());
  net::ImageLoader::shared().load(
      net::imageHost() + portrait,
      [portrait, began, before = std::move(before)](const ui::ImagePtr& image, const net::Error*, const std::string&) {
        // A failed fetch is tried again at the next read.
        if (!image || began != savesTaken || aPictureOnItsWay()) return;
        auto account = QVAccount::accountFromSandBox();
        if (!account || account->portrait != portrait) return;
        if (fnd::readFile(QVOwnAvatar::path()) != before) return;
        if (QVAvatarFile::saveImage(QVAvatarFile::scaledAvatar(image), QVAvatarFile::kFileName))
          said.avatar = false;
        else
          sayOnce(true, false);
      });
}

void keep(const QVServerProfile& profile, std::uint64_t began) {
  auto& defaults = fnd::UserDefaults::standard();
  bool nameKept = true;
  if (!profile.user_name.empty() && defaults.stringForKey("user_name") != profile.user_name) {
    defaults.setString("user_name", profile.user_name);
    nameKept = defaults.synchronize();
  }
  // Signed out while the read was out: nothing is kept for nobody.
  auto account = QVAccount::accountFromSandBox();
  if (!account) return;
  const bool newName = !profile.user_name.empty() && account->user_name != profile.user_name;
  const bool ownPortrait = !profile.portrait.empty() && !aPictureOnItsWay();
  const bool newPortrait = ownPortrait && account->portrait != profile.portrait;
  if (newName) account->user_name = profile.user_name;
  if (newPortrait) account->portrait = profile.portrait;
  const bool accountKept = !(newName || newPortrait) || account->save();
  nameKept = nameKept && (accountKept || !newName);
  if (newName && nameKept) said.nickname = false;
  sayOnce(newPortrait && !accountKept, !nameKept);
  if (!ownPortrait) return;
  if (newPortrait) {
    // It holds an older portrait's picture, which must not stand in for the server's.
    QVOwnAvatar::discard(profile.portrait);
  }
  // The account's portrait names the picture the file holds: none is fetched for an unkept one.
  if (accountKept && (newPortrait || !QVOwnAvatar::picture())) fetchAvatar(profile.portrait, began);
}

}  // namespace

const fnd::Fields<QVServerProfile>& QVServerProfile::mapping() {
  static const fnd::Fields<QVServerProfile> fields{
      {"user_name", &QVServerProfile::user_name}, {"portrait", &QVServerProfile::portrait},
      {"sex", &QVServerProfile::sex},             {"birthday", &QVServerProfile::birthday},
      {"height", &QVServerProfile::height},       {"weight", &QVServerProfile::weight},
  };
  return fields;
}

void QVServerProfile::read(std::function<void(const QVServerProfile&)> done) {
  const std::uint64_t began = savesTaken;
  QVHTTPSessionManager::GETWithPath(
      kPath, {{"token", QVAccount::currentToken()}}, false, false, true,
      [done = std::move(done), began](const net::TaskPtr&, const fnd::Json& reply) {
        const fnd::Json* result = QVListReply::object(reply);
        if (!QVReplyStatus::succeeded(reply) || !result) return;
        QVServerProfile profile;
        fnd::mapInto(profile, *result, fnd::KeyBy::name);
        if (began == savesTaken) keep(profile, began);
        if (done) done(profile);
      },
      [](const net::TaskPtr&, const net::Error&) {});
}

bool QVServerProfile::tookHere(const std::optional<std::string>& user_name, const std::optional<std::string>& portrait) {
  ++savesTaken;
  auto account = QVAccount::accountFromSandBox();
  if (!account) return true;
  bool changed = false;
  if (user_name && account->user_name != *user_name) {
    account->user_name = *user_name;
    changed = true;
  }
  if (portrait && !portrait->empty()) QVOwnAvatar::superseded(*portrait);
  if (portrait && !portrait->empty() && account->portrait != *portrait) {
    account->portrait = *portrait;
    changed = true;
  }
  if (!changed) return true;
  if (!account->save()) return false;
  if (user_name) said.nickname = false;
  return true;
}

std::shared_ptr<void> QVServerProfile::pictureOnItsWay() {
  auto token = std::make_shared<int>(0);
  picturesOnTheirWay.push_back(token);
  return token;
}

void QVServerProfile::sayNotKept(bool avatar, bool nickname) {
  said.avatar = said.avatar || avatar;
  said.nickname = said.nickname || nickname;
  const char* text = avatar && nickname ? kProfileNotKept : avatar ? QVAvatarFile::kNotKept : kNicknameNotKept;
  ui::ProgressHUD::showInfo(text, ui::ProgressHUDMaskType::Black);
}
