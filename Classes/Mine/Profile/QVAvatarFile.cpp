/*
 * Keeps the avatar file handling and the upload setup in one place. A picture is scaled to the
 * fixed side, and its PNG is written atomically into Documents. QVOwnAvatar is told whenever its
 * own file is written. makeUploader sets the shared upload settings each time before creating an
 * uploader, and saveKey names an upload by user and current time.
 */
#include "Mine/Profile/QVAvatarFile.h"

#include "Core/QVAccount.h"
#include "Core/QVOwnAvatar.h"
#include "Core/QVUploadStorage.h"
#include "Core/UIImageTLCategory.h"
#include "foundation/Date.h"
#include "foundation/FileUtil.h"
#include "foundation/Paths.h"
#include "services/Upload.h"


namespace QVAvatarFile {

std::filesystem::path documentFolderpath() { return fnd::Paths::documents(); }

std::filesystem::path avatarPath() { return QVOwnAvatar::path(); }

bool exists() {
  std::error_code ec;
  // The error_code overload turns a missing file or an unreadable path into false instead of an
  // exception.
  return std::filesystem::is_regular_file(avatarPath(), ec);
}

ui::ImagePtr scaledAvatar(const ui::ImagePtr& picture) {
  return UIImageTLCategory::scaleImageToSize(picture, {kSide, kSide});
}

bool saveImage(const ui::ImagePtr& image, const std::string& name) {
  if (!image) return false;
  const std::vector<std::uint8_t> png = image->pngData();
  // An image that yields no PNG bytes counts as not saved, and nothing is written.
  if (png.empty()) return false;
  if (!fnd::writeFileAtomically(documentFolderpath() / name,
                                std::string_view(reinterpret_cast<const char*>(png.data()), png.size())))
    return false;
  // Only a write to the avatar's own file name notifies QVOwnAvatar; other names are written
  // without notice.
  if (name == kFileName) QVOwnAvatar::written();
  return true;
}

std::shared_ptr<svc::Uploader> makeUploader() {
  // One storage configuration for every upload: the circle's compose page sets the same.
  svc::UploadConfig::setBucket(kQVUploadBucket);
  // The token is read at each call, so every new uploader carries the token of the account signed
  // in at that moment.
  svc::UploadConfig::setFormSecret(kQVUploadFormSecret);
  svc::UploadConfig::setToken(QVAccount::currentToken());  // the service stores for signed-in users only
  return svc::Uploader::create();
}

std::string saveKey(int64_t userId) { return QVUploadSaveKey(userId, fnd::now()); }

}  // namespace QVAvatarFile
