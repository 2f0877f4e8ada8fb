#pragma once
// The signed-in user's avatar as this phone keeps it, Documents/"usericon.png". The own pages (the
// me tab, the profile page, the own trends page, the PK arena) show it in place of the server's
// portrait while it holds a picture.
#include <filesystem>

#include "ui/Image.h"

namespace QVOwnAvatar {

inline constexpr const char* kFileName = "usericon.png";

std::filesystem::path path();
// The kept picture; none when the file is missing or holds no picture (emptied, damaged): the
// pages then show the server's portrait, never an empty avatar.
ui::ImagePtr picture();

}  // namespace QVOwnAvatar
