#pragma once
// The signed-in user's avatar as this phone keeps it, Documents/"usericon.png". The own pages (the
// me tab, the profile page, the own trends page, the PK arena) show it in place of the server's
// portrait while it holds a picture.
#include <filesystem>
#include <string>

#include "ui/Image.h"

namespace QVOwnAvatar {

inline constexpr const char* kFileName = "usericon.png";

std::filesystem::path path();
// The kept picture; none when the file is missing, holds no picture (emptied, damaged) or holds
// an older picture than the server's that could not be removed (discard): the pages then show
// portrait(), never an empty avatar and never the older picture.
ui::ImagePtr picture();
// The portrait the own pages load when picture() is none: the one a failed discard named, else
// the kept account's.
std::string portrait();

// The file's picture is no longer the user's: removed, or, where the home cannot remove it (read
// only), passed over until it is written again. `newer` is the server's portrait when known.
void discard(const std::string& newer = {});
// The server holds `newer` now: a picture passed over by discard gives way to it.
void superseded(const std::string& newer);
// The file was written anew with the user's picture.
void written();
// True while a file the home could not remove is passed over.
bool passedOver();

}  // namespace QVOwnAvatar
