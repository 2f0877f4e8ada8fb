#pragma once
// A list of pictures shared between an opener and the compose page: what one adds or deletes,
// the other sees.
#include <memory>
#include <vector>

#include "ui/Image.h"

using QVPhotoList = std::shared_ptr<std::vector<ui::ImagePtr>>;
