#pragma once
// An older sign-in header, kept though no screen shows it: a sign-in badge that flips over to
// the user's coin total, rolling up to it, and the sign-in rules shown over the window. Laid out
// by its interface file ("QVTaskHeaderView").
#include <memory>
#include <string>

#include "Task/Home/QVTaskSign.h"
#include "ui/Nib.h"
#include "ui/View.h"

namespace ui {
class Button;
class ImageView;
class Label;
class RollingNumberView;
}  // namespace ui

class QVTaskHeaderView : public ui::View, public ui::NibAwakable {
 public:
  using ui::View::View;
  ~QVTaskHeaderView() override;

  static std::shared_ptr<QVTaskHeaderView> taskHeaderView();

  // Outlets of the interface file.
  std::weak_ptr<ui::ImageView> bgView;
  std::weak_ptr<ui::ImageView> headImgView;
  std::weak_ptr<ui::Button> checkBtn;
  std::weak_ptr<ui::View> checkBackView;
  std::weak_ptr<ui::View> scoreBgView;
  std::weak_ptr<ui::RollingNumberView> scoreAnimateView;
  std::weak_ptr<ui::Label> signScoreLabel;

  QVTaskSign taskSignModel;
  int ScoreNum = 0;
  std::shared_ptr<ui::View> coverView;  // the rules, while shown
  std::string todaySignStr;
  std::string tomorrowSignStr;

  // "今日+%@ 明日+%@", and the total the badge rolls up to.
  void setTaskSignModel(const QVTaskSign& model);

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Sends the sign-in (its reply is not read) and flips the badge over to the total.
  void tapClick();
  void bgViewClick();
  // The sign-in rules over the key window, and their close.
  void CheckRuleClick();
  void cancelClick();

  static constexpr double kFlipSeconds = 0.25;
};
