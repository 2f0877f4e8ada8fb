/*
 * Builds a comment row from the nib recipe registered under the cell's name, wires taps on the
 * avatar, name and time to the jump callback, and fills the views from a QVCommentModel. The views
 * are held weakly, so each step locks them and skips any that are gone. setComment writes the
 * content and requests layout. layoutSubviews then sizes the name, moves the sex icon after it and
 * stretches the text to the row's height.
 */
#include "Circle/Detail/QVCommentCell.h"

#include <algorithm>

#include "Circle/Views/QVSexIcon.h"
#include "Core/QVAccount.h"
#include "Core/QVPalette.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

// The row's measured height (QVCommentModel::cellHeight) is 60 above the text, the text at the
// screen width minus 20, and 15 below it.
constexpr double kTextTop = 60;
constexpr double kCommentSide = 10;

}  // namespace

// Lays the row out at 375 by 90. The delete button and hairline carry autoresizing masks so they
// follow a wider or narrower row, and each view is registered under its outlet name.
BEXO_NIB(QVCommentCell) {
  const double W = 375, H = 90;
  auto cell = std::make_shared<QVCommentCell>();
  cell->setFrame({0, 0, W, H});
  cell->setBackgroundColor(ui::Color::white());
  auto content = cell->contentView();

  auto avatar = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{kCommentSide, 10, 40, 40}), "cmtUserImageView");
  avatar->setImage(ui::Image::named("ic_circle_default avatar"));
  content->addSubview(avatar);

  auto name = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{60, 12, 200, 18}), "cmtUserNameLabel");
  name->setFont(ui::Font::system(14));
  name->setTextColor(QVPalette::kAccent);
  content->addSubview(name);

  auto sex = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Rect{262, 14, 14, 14}), "cmtUserSexImage");
  content->addSubview(sex);

  auto time = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{60, 33, 150, 15}), "cmtTimeLabel");
  time->setFont(ui::Font::system(11));
  time->setTextColor(QVPalette::kTextHint);
  content->addSubview(time);

  auto text = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{kCommentSide, kTextTop, W - 2 * kCommentSide, 15}),
                              "cmtContentLabel");
  text->setNumberOfLines(0);
  text->setFont(ui::Font::system(14));
  text->setTextColor(QVPalette::kTextPrimary);
  content->addSubview(text);

  auto remove = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{W - 54, 10, 44, 24}), "deletBtn");
  remove->setTitle("删除");
  remove->setTitleColor(QVPalette::kTextHint);
  remove->titleLabel()->setFont(ui::Font::system(12));
  remove->setAutoresizingMask(ui::FlexibleLeftMargin);
  remove->addTarget(cell, &QVCommentCell::deleteBtn, ui::ControlEvents::TouchUpInside);
  content->addSubview(remove);

  // A hairline between rows: the table draws no separators.
  auto line = std::make_shared<ui::View>(ui::Rect{kCommentSide, H - 0.5, W - 2 * kCommentSide, 0.5});
  line->setBackgroundColor(QVPalette::kHairline);
  line->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleTopMargin);
  content->addSubview(line);

  cell->cmtUserImageView = avatar;
  cell->cmtUserNameLabel = name;
  cell->cmtUserSexImage = sex;
  cell->cmtTimeLabel = time;
  cell->cmtContentLabel = text;
  cell->deletBtn = remove;
  return {cell};
}

void QVCommentCell::awakeFromNib() {
  // Each of the three views gets its own recognizer, and a missing view is skipped. The action
  // holds the cell weakly, so the recognizers don't keep it alive.
  std::weak_ptr<QVCommentCell> weakSelf = sharedAs<QVCommentCell>();
  for (const std::shared_ptr<ui::View>& view :
       {std::shared_ptr<ui::View>(cmtUserImageView.lock()), std::shared_ptr<ui::View>(cmtUserNameLabel.lock()),
        std::shared_ptr<ui::View>(cmtTimeLabel.lock())}) {
    if (!view) continue;
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->addAction(fnd::weakly(weakSelf, [](const auto& self, ui::GestureRecognizer&) { self->jump(); }));
    view->addGestureRecognizer(tap);
    view->setUserInteractionEnabled(true);
  }
  if (auto avatar = cmtUserImageView.lock()) {
    // A radius of half the 40-point side makes the avatar round.
    avatar->setCornerRadius(20);
    avatar->setClipsToBounds(true);
  }
}

void QVCommentCell::jump() {
  // Nothing happens until a comment is set and a handler is assigned.
  if (comment && cmtJumpDidClick) cmtJumpDidClick(comment);
}

void QVCommentCell::setComment(std::shared_ptr<QVCommentModel> model, std::optional<bool> own) {
  comment = std::move(model);
  // A null model clears the stored comment but leaves the views showing the previous one.
  if (!comment) return;
  if (auto avatar = cmtUserImageView.lock())
    net::setImageWithURL(avatar, net::imageHost() + comment->cerp + "!portrait",
                         ui::Image::named("ic_circle_default avatar"));
  if (auto name = cmtUserNameLabel.lock())
    name->setText(comment->rid == -1 ? comment->cern : comment->cern + " 回复 " + comment->rn);
  if (auto sex = cmtUserSexImage.lock()) sex->setImage(QVSexIcon(comment->cersex));
  if (auto time = cmtTimeLabel.lock()) time->setText(comment->ct());
  if (auto text = cmtContentLabel.lock()) text->setAttributedText(comment->attributedText());
  if (auto remove = deletBtn.lock()) {
    // Without an explicit answer the sandbox account decides; with no account the button stays
    // hidden.
    if (!own) {
      auto account = QVAccount::accountFromSandBox();
      own = account && account->user_id == comment->cerid;
    }
    remove->setHidden(!*own);
  }
  setNeedsLayout();
}

void QVCommentCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double width = bounds().width();
  if (auto name = cmtUserNameLabel.lock()) {
    // The sex icon follows the name.
    const double nameWidth = std::min(name->sizeThatFits({width - 140, 18}).width, width - 140);
    name->setFrame({60, 12, nameWidth, 18});
    if (auto sex = cmtUserSexImage.lock()) sex->setFrame({60 + nameWidth + 4, 14, 14, 14});
  }
  if (auto text = cmtContentLabel.lock())
    text->setFrame({kCommentSide, kTextTop, width - 2 * kCommentSide, std::max(0.0, bounds().height() - kTextTop - 15)});
}

void QVCommentCell::deleteBtn(ui::Button* sender) {
  // Forwards the tap only while the delegate is still alive.
  if (auto d = commentdelete.lock()) d->commentCell(*this, sender);
}
