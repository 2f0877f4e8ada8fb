#pragma once
// A settings row: icon, title and a right-hand text (the cache size), laid out by its interface
// file ("QVMeSetupCell", reuse identifier "setupID").
#include <memory>
#include <string>

#include "ui/TableViewCell.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

class QVMeSetupCell : public ui::TableViewCell {
 public:
  static constexpr double kHeight = 49;

  std::weak_ptr<ui::ImageView> iconPicimageView;  // outlets
  std::weak_ptr<ui::Label> nameLabel;
  std::weak_ptr<ui::Label> cleanCacheLabel;

  void setRow(const char* icon, const char* title, const std::string& detail);
};
