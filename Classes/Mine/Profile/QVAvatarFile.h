#pragma once
// The avatar routines the profile editor and the completion page share: the 300 × 300 picture,
// its file "usericon.png" in Documents (the me tab, trends and PK pages show it in place of the
// server's portrait), the upload client configured for the image storage and the save key.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "Core/QVOwnAvatar.h"
#include "ui/Image.h"

namespace svc {
class Uploader;
}

namespace QVAvatarFile {

inline constexpr const char* kFileName = QVOwnAvatar::kFileName;
inline constexpr double kSide = 300;
// Said when the phone cannot keep a picked picture (a full or read-only home).
inline constexpr const char* kNotKept = "头像未能保存到手机，请检查存储空间";

std::filesystem::path documentFolderpath();
// Documents/usericon.png.
std::filesystem::path avatarPath();
bool exists();

// The picture stretched (not cropped) over 300 × 300 pixels; null for a null picture.
ui::ImagePtr scaledAvatar(const ui::ImagePtr& picture);
// Writes the image's PNG to Documents/`name`, whole or not at all (what was there stays); false
// when it could not be written.
bool saveImage(const ui::ImagePtr& image, const std::string& name);

// A new uploader on the shared image-storage configuration every upload of the app uses.
std::shared_ptr<svc::Uploader> makeUploader();
// "/u/<md5 prefix>/<user id>/m/<yyyyMM>/<yyyyMMddHHmmssSSS>.png" for now.
std::string saveKey(int64_t userId);

}  // namespace QVAvatarFile
