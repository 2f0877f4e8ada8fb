#include "Core/UIButtonQVImageTitleStyle.h"

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace UIButtonQVImageTitleStyle {

void setButtonImageTitleStyle(ui::Button& button, int style, double padding) {
  const double g = padding;
  button.setTitleEdgeInsets({});
  button.setImageEdgeInsets({});
  if (!button.currentImage() || button.titleLabel()->text().empty()) return;

  // The frames the zero insets give.
  button.setNeedsLayout();
  button.layoutIfNeeded();
  const ui::Rect image = button.imageView()->frame(), title = button.titleLabel()->frame();
  const double ix = image.x(), iy = image.y(), iw = image.width(), ih = image.height();
  const double lx = title.x(), ly = title.y(), lw = title.width(), lh = title.height();
  const double W = button.width(), H = button.height();

  const double u = W / 2 - lx - lw / 2;    // moves the title's centre to the button's
  const double v = (W - lw) / 2;           // widens the title's area to the button's width
  const double c = W / 2 - ix - iw / 2;    // moves the image's centre to the button's
  const double m = (H - (ih + g + lh)) / 2;  // margin above a stacked pair

  // A title inset (t, u − v, −t, −u − v): t points down, centred across the whole width.
  auto titleAcross = [&](double t) { return ui::EdgeInsets{t, u - v, -t, -u - v}; };
  const ui::EdgeInsets imageCentred{0, c, 0, -c};

  ui::EdgeInsets titleInsets, imageInsets;
  switch (style) {
    case 0:
      titleInsets = {0, g / 2, 0, -g / 2};
      imageInsets = {0, -g / 2, 0, g / 2};
      break;
    case 2:
      titleInsets = {0, -(g / 2 + iw), 0, g / 2 + iw};
      imageInsets = {0, g / 2 + lw, 0, -(g / 2 + lw)};
      break;
    case 3: {
      const double t = ih + m + g - ly;
      titleInsets = titleAcross(t);
      imageInsets = {m - iy, c, -(m - iy), -c};
      break;
    }
    case 4: {
      const double s = lh + m + g - iy;
      titleInsets = titleAcross(m - ly);
      imageInsets = {s, c, -s, -c};
      break;
    }
    case 5:
      titleInsets = titleAcross(g - ly);
      imageInsets = imageCentred;
      break;
    case 6:
      titleInsets = titleAcross(H - g - ly - lh);
      imageInsets = imageCentred;
      break;
    case 7:
      titleInsets = titleAcross(-(ly + lh + g - iy));
      imageInsets = imageCentred;
      break;
    case 8:
      titleInsets = titleAcross(iy + ih + g - ly);
      imageInsets = imageCentred;
      break;
    case 9: {
      const double t = W - g - ix - iw;
      titleInsets = {0, -(lx - g), 0, lx - g};
      imageInsets = {0, t, 0, -t};
      break;
    }
    case 10: {
      const double t = W - g - lx - lw;
      titleInsets = {0, t, 0, -t};
      imageInsets = {0, -(ix - g), 0, ix - g};
      break;
    }
    default:  // 1 and unknown styles: the button's own arrangement
      return;
  }
  button.setTitleEdgeInsets(titleInsets);
  button.setImageEdgeInsets(imageInsets);
}

}  // namespace UIButtonQVImageTitleStyle
