/*
 * Builds the overlay that QVTaskMenu::show fills. open puts a new clear full-screen cover on the
 * key window with the panel image at its top right. addRow adds 111×40 buttons to that panel, so
 * it must follow open. close only takes the cover off its window; cover_ and panel_ keep holding
 * the views until the next open replaces them.
 */
#include "Task/Pages/QVTaskMenu.h"

#include <utility>

#include "Core/QVPalette.h"
#include "Task/Pages/QVTaskOverlay.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"

QVTaskMenu::QVTaskMenu(std::string coverIdentifier, std::string panelIdentifier)
    : coverIdentifier_(std::move(coverIdentifier)), panelIdentifier_(std::move(panelIdentifier)) {}

QVTaskMenu::~QVTaskMenu() { close(); }

void QVTaskMenu::open(const char* image, double height) {
  // Closing first means a second open never leaves the earlier cover on the window.
  close();
  const ui::Size screen = ui::Application::screenSize();
  cover_ = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, screen.width, screen.height}), coverIdentifier_);
  cover_->setBackgroundColor(ui::Color::clear());
  QVTaskOverlay::tapTakesAway(cover_);

  // 117 is the panel's 111-point width plus a 6-point gap, so on a 375-wide screen the panel spans
  // x 258 to 369.
  panel_ = std::make_shared<ui::ImageView>(ui::Rect{screen.width - 117, 50, 111, height});
  if (!panelIdentifier_.empty()) ui::Nib::outlet(panel_, panelIdentifier_);
  panel_->setUserInteractionEnabled(true);
  panel_->setImage(ui::Image::named(image));
  cover_->addSubview(panel_);
  QVTaskOverlay::add(cover_);
}

std::shared_ptr<ui::Button> QVTaskMenu::addRow(double y, const char* title, const char* image, const char* identifier) {
  auto button = std::make_shared<ui::Button>(ui::Rect{0, y, 111, 40});
  if (identifier) ui::Nib::outlet(button, identifier);
  button->setImage(ui::Image::named(image));
  button->setTitle(title);
  button->setTitleColor(QVPalette::kTextPrimary);
  button->titleLabel()->setFont(ui::Font::system(16));
  button->setTitleEdgeInsets({0, 9, 0, 0});
  panel_->addSubview(button);
  return button;
}

void QVTaskMenu::close() { QVTaskOverlay::remove(cover_); }
