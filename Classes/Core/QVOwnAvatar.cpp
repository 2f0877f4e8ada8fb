#include "Core/QVOwnAvatar.h"

#include "foundation/Paths.h"

namespace QVOwnAvatar {

std::filesystem::path path() { return fnd::Paths::documents() / kFileName; }

ui::ImagePtr picture() {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path(), ec)) return nullptr;
  return ui::Image::fromFile(path());
}

}  // namespace QVOwnAvatar
