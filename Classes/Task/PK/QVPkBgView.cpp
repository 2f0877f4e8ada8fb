#include "QVPkBgView.h"

#include "UIColorExtension.h"
#include "ui/Label.h"

QVPkBgView::QVPkBgView() { build(); }

QVPkBgView::QVPkBgView(const ui::Rect& frame) : ui::View(frame) { build(); }

void QVPkBgView::build() {
  setBackgroundColor(ui::Color::white());
  setCornerRadius(8);
  setClipsToBounds(true);
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setIdentifier("pkTitleLabel");
  titleLabel_->setText(kDefaultTitle);
  titleLabel_->setFont(ui::Font::system(18));
  titleLabel_->setTextColor(UIColorExtension::getColor("7c59c4"));
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  addSubview(titleLabel_);
}

void QVPkBgView::setTitle(const std::string& title) { titleLabel_->setText(title); }

std::string QVPkBgView::title() const { return titleLabel_->text(); }

void QVPkBgView::layoutSubviews() { titleLabel_->setFrame({0, 20, bounds().width(), 24}); }
