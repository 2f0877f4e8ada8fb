/*
 * Builds the sign-in reward card in code for the "QVSignRewardView" interface file, loads it by
 * that name, and places it on or removes it from the key window. The reward label is registered as
 * the "rewardLabel" outlet and also held weakly by the card, so setSignModel writes text only
 * while that label still lives.
 */
#include "Task/Home/QVSignRewardView.h"

#include "Core/QVPalette.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/Window.h"

#include <string>
#include <vector>

namespace {
constexpr ui::Color kSignInCoins = ui::Color::hex(0xffa200);  // the coins of a daily sign-in

}

// A white card with the coin picture on top and the reward line beneath.
BEXO_NIB(QVSignRewardView) {
  // The card is 270 by 250 points; its top 130 points are the accent band that holds the coin
  // picture.
  auto card = std::make_shared<QVSignRewardView>(ui::Rect{0, 0, 270, 250});
  card->setIdentifier("signRewardView");
  card->setBackgroundColor(ui::Color::white());
  card->setCornerRadius(8);
  card->setClipsToBounds(true);

  auto band = std::make_shared<ui::View>(ui::Rect{0, 0, 270, 130});
  band->setBackgroundColor(QVPalette::kAccent);
  card->addSubview(band);
  auto coins = std::make_shared<ui::ImageView>(ui::Image::named("ic_sign_reward"));
  coins->setFrame({75, 15, 120, 100});
  coins->setContentMode(ui::ContentMode::ScaleAspectFit);
  band->addSubview(coins);

  auto title = std::make_shared<ui::Label>(ui::Rect{0, 148, 270, 24});
  title->setText("签到成功");
  title->setFont(ui::Font::boldSystem(18));
  title->setTextColor(QVPalette::kTextPrimary);
  title->setTextAlignment(ui::TextAlignment::Center);
  card->addSubview(title);

  // A long reward line shrinks down to 0.6 of 15 points, that is 9 points, before it is cut.
  auto reward = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{10, 186, 250, 22}), "rewardLabel");
  reward->setFont(ui::Font::system(15));
  reward->setTextColor(kSignInCoins);
  reward->setTextAlignment(ui::TextAlignment::Center);
  reward->setAdjustsFontSizeToFitWidth(true);
  reward->setMinimumScaleFactor(0.6);
  card->addSubview(reward);
  card->rewardLabel = reward;
  return {card};
}

std::shared_ptr<QVSignRewardView> QVSignRewardView::signMenu() {
  // Returns whatever the nib loader gives for that name; showInPoint treats null as a failure.
  return ui::Nib::loadAs<QVSignRewardView>("QVSignRewardView");
}

std::shared_ptr<QVSignRewardView> QVSignRewardView::showInPoint(ui::Point point) {
  auto view = signMenu();
  if (!view) return nullptr;
  // The view is centred before it is added. With no key window it is still returned, but it is
  // shown nowhere.
  view->setCenter(point);
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(view);
  return view;
}

void QVSignRewardView::hide() {
  ui::Window* window = ui::Application::shared().keyWindow();
  if (!window) return;
  // The pop-ups are gathered first and removed afterwards, so the window's subview list never
  // changes while it is being walked.
  std::vector<std::shared_ptr<ui::View>> views;
  for (const auto& v : window->subviews())
    if (dynamic_cast<QVSignRewardView*>(v.get())) views.push_back(v);
  for (const auto& v : views) v->removeFromSuperview();
}

void QVSignRewardView::setSignModel(const QVTaskSignModel& model) {
  // The model is kept even when the label is gone. For example, signin_num 3 with coin 20 gives
  // "连续签到第3天 +20金币".
  signModel = model;
  if (auto label = rewardLabel.lock())
    label->setText("连续签到第" + std::to_string(model.signin_num) + "天 +" + std::to_string(model.coin) + "金币");
}
