#pragma once
// The parts the me tab's rows share in their interface files: the icon at the left, the title
// after it, the arrow at the right end and a hairline along the bottom from the title on.
#include <memory>

#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

struct QVMineRowViews {
  std::shared_ptr<ui::ImageView> icon;
  std::shared_ptr<ui::Label> title;
};

// Adds the parts to `content`, `width` × `height`; the icon and title get the outlet names given.
QVMineRowViews QVAddMineRowViews(ui::View& content, double width, double height, const char* iconName,
                                 const char* titleName);
// The arrow "ic_nextstep", 7 × 12, 19 points in from the right edge, vertically centred.
void QVAddMineRowArrow(ui::View& content, double width, double height);
