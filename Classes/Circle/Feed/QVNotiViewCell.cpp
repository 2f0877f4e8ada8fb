/*
 * Builds the notice row for the "QVNotiViewCell" interface file and fills it from a
 * QVNotiListModel. The file lays out a 375 × 87 row. awakeFromNib then makes the avatar tappable
 * and routes its taps through headIconViewCilck to notiJumpDidClick with the notice held at that
 * moment. setNotilist puts either the post's text label or its photo into the same right-hand
 * frame, with the other one hidden.
 */
#include "Circle/Feed/QVNotiViewCell.h"

#include "Circle/Model/QVNotiListModel.h"
#include "Core/QVPalette.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

BEXO_NIB(QVNotiViewCell) {
  const double W = 375, H = 87;
  auto cell = std::make_shared<QVNotiViewCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();

  auto avatar = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{12, 12, 40, 40}), "headIconView");
  avatar->setCornerRadius(20);
  avatar->setClipsToBounds(true);
  avatar->setContentMode(ui::ContentMode::ScaleAspectFill);
  content->addSubview(avatar);

  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{62, 12, W - 150, 18}), "nameLabel");
  name->setFont(ui::Font::system(14));
  name->setTextColor(QVPalette::kAccent);
  content->addSubview(name);

  auto noti = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{62, 34, W - 150, 18}), "notiLabel");
  noti->setFont(ui::Font::system(14));
  noti->setTextColor(QVPalette::kTextPrimary);
  content->addSubview(noti);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{62, 58, W - 150, 16}), "timeLabel");
  time->setFont(ui::Font::system(12));
  time->setTextColor(QVPalette::kTextHint);
  content->addSubview(time);

  // The text label and the photo share one 66 × 63 frame; setNotilist hides whichever one the
  // notice does not use.
  auto info = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{W - 78, 12, 66, 63}), "infoBtn");
  info->setNumberOfLines(3);
  info->setFont(ui::Font::system(12));
  info->setTextColor(QVPalette::kTextSecondary);
  info->setBackgroundColor(QVPalette::kTabBackground);
  content->addSubview(info);

  auto photo = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{W - 78, 12, 66, 63}), "nitiImageView");
  photo->setClipsToBounds(true);
  content->addSubview(photo);

  auto line = std::make_shared<ui::View>(ui::Rect{12, H - 1, W - 12, 1});
  line->setBackgroundColor(QVPalette::kHairline);
  content->addSubview(line);

  cell->headIconView = avatar;
  cell->nameLabel = name;
  cell->notiLabel = noti;
  cell->timeLabel = time;
  cell->infoBtn = info;
  cell->nitiImageView = photo;
  return {cell};
}

void QVNotiViewCell::awakeFromNib() {
  if (auto avatar = headIconView.lock()) {
    avatar->setUserInteractionEnabled(true);
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    // The tap targets the cell itself, so a reused cell reports whichever notice it holds when
    // tapped.
    tap->addTarget(std::static_pointer_cast<QVNotiViewCell>(shared()), &QVNotiViewCell::headIconViewCilck);
    avatar->addGestureRecognizer(tap);
  }
  // The photo is stretched to the frame here rather than cropped, which replaces the aspect-fill
  // mode set when the view was built.
  if (auto photo = nitiImageView.lock()) photo->setContentMode(ui::ContentMode::ScaleToFill);
}

void QVNotiViewCell::headIconViewCilck() {
  if (notiJumpDidClick) notiJumpDidClick(notilist);
}

void QVNotiViewCell::setNotilist(std::shared_ptr<QVNotiListModel> notice) {
  notilist = std::move(notice);
  // A null notice is stored, but the views keep what the previous notice put in them.
  if (!notilist) return;
  const QVNotiListModel& n = *notilist;
  // One placeholder image serves both the avatar and the post photo.
  const auto placeholder = ui::Image::named("ic_circle_default avatar");
  // Notice avatars go without the thumbnail suffix.
  if (auto avatar = headIconView.lock()) net::setImageWithURL(avatar, net::imageHost() + n.rerp, placeholder);
  if (auto name = nameLabel.lock()) name->setText(n.rern);
  if (auto noti = notiLabel.lock()) noti->setText(n.rs);
  if (auto time = timeLabel.lock()) time->setText(n.rt());
  auto info = infoBtn.lock();
  auto photo = nitiImageView.lock();
  // The post's rich text decides the right-hand side: with no text, e.g. a photo-only post, the
  // photo loads from `mi` and the text label is hidden; with text, the text shows and the photo is
  // hidden.
  const bool textless = n.attributedText().string().empty();
  if (info) info->setHidden(textless);
  if (photo) photo->setHidden(!textless);
  if (textless) {
    if (photo) net::setImageWithURL(photo, net::imageHost() + n.mi, placeholder);
  } else {
    // On a reused cell, this stops any photo load still pending from a previous notice before the
    // text is shown.
    if (photo) net::cancelImageLoad(photo.get());
    if (info) info->setAttributedText(n.attributedText());
  }
}
