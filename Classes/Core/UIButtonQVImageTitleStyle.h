#pragma once
// UIButton(QVImageTitleStyle): arranging a button's image and title, as a free function.
//
//   UIButtonQVImageTitleStyle::setButtonImageTitleStyle(*button, 3, 8);   // image above title
namespace ui {
class Button;
}

namespace UIButtonQVImageTitleStyle {

// Sets the title and image edge insets for a style, g points apart. Both insets are first reset
// to zero and the button laid out, then the frames of its image view and title label are read:
//    0  image left, title right          1  the button's own arrangement (zero insets)
//    2  title left, image right          3  image above title, the pair centred
//    4  title above image, centred       5  title g below the top edge, image centred across
//    6  title g above the bottom edge    7  title just above the image, g apart
//    8  title just below the image       9  title at the left edge, image at the right, g in
//   10  image at the left edge, title at the right edge, g in
// Any other style, and a button without an image or without a title text, keeps zero insets.
void setButtonImageTitleStyle(ui::Button& button, int style, double padding);

}  // namespace UIButtonQVImageTitleStyle
