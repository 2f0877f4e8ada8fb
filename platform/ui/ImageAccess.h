#pragma once
// What the image's own code may set on an Image beyond its public face (its constructors' work).
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Image.h"

namespace ui {

struct ImageAccess {
  static std::shared_ptr<Image> make(std::shared_ptr<gfx::Bitmap> bmp, double scale) {
    return std::make_shared<Image>(std::move(bmp), scale);
  }
  static Image& edit(const std::shared_ptr<Image>& i) { return *i; }
  static void setSize(Image& i, Size s) { i.size_ = s; }
  static void setName(Image& i, std::string n) { i.name_ = std::move(n); }
  static void setPlaceholder(Image& i) { i.placeholder_ = true; }
  static void setCaps(Image& i, EdgeInsets e) { i.caps_ = e; }
  static void setFrames(Image& i, std::vector<ImagePtr> f, std::vector<double> d) {
    i.frames_ = std::move(f);
    i.durations_ = std::move(d);
  }
};

}  // namespace ui
