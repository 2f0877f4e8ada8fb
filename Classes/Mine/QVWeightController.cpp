/*
 * Builds the weight page and sends its values. The interface builder lays out only the prompt and
 * the next button, placing the prompt through topConstraint; viewDidLoad adds the reading label
 * and the ruler, whose delegate callback keeps `weight` and the label in step. In wizard mode the
 * next button pushes the habit picker and posts the whole profile; in editor mode leaving after
 * the ruler moved saves the weight through QVSaveProfileField.
 */
#include "Mine/QVWeightController.h"

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVReplyStatus.h"
#include "Mine/QVWizardColors.h"
#include "Mine/QVWizardPageLayout.h"
#include "Task/QVTaskEntry.h"
#include "foundation/UserDefaults.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"
#include "widgets/ProgressHUD.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A stored weight the ruler can show, else the wizard's 50.
int openingWeight(const std::string& stored) {
  // Text with no leading number, or one parsing to infinity or NaN, opens on 50; otherwise the
  // value is truncated, so "72.9" opens on 72, and anything outside 20 to 300, such as "15", opens
  // on 50.
  char* end = nullptr;
  const double v = std::strtod(stored.c_str(), &end);
  if (end == stored.c_str() || !std::isfinite(v)) return QVWeightController::kDefaultWeight;
  const int w = int(v);
  return w >= QVWeightController::kLeast && w <= QVWeightController::kMost ? w : QVWeightController::kDefaultWeight;
}

}  // namespace

std::vector<ui::NibObject> buildWeightPage([[maybe_unused]] ui::Responder* owner) {
  auto* page = dynamic_cast<QVWeightController*>(owner);
  const double W = 375, H = 667;
  // loadView sets topConstraint before this runs; without an owning page the 667-point design
  // height gives 166.75.
  const double top = page ? page->topConstraint : H * 0.25;
  auto layout = QVWizardPageLayout::make("你的体重是多少？", {0, top, W, 30}, nullptr, "weightNextBtn");
  if (page) {
    page->weightNextBtn = layout.next;
    layout.next->addTarget(page, &QVWeightController::nextBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {layout.root};
}

BEXO_NIB(QVWeightController) { return buildWeightPage(owner); }

QVWeightController::QVWeightController() { setTitle("体重"); }
QVWeightController::~QVWeightController() = default;

void QVWeightController::loadView() {
  // Must come before Nib::loadView, since the builder reads it to place the prompt.
  topConstraint = ui::Application::screenBounds().height() * 0.25;
  ui::Nib::loadView(*this, "QVWeightController");
}

void QVWeightController::viewDidLoad() {
  const ui::Size screen = ui::Application::screenBounds().size;
  const double W = screen.width, H = screen.height;
  view()->setBackgroundColor(ui::Color::white());
  // Wizard mode ignores any stored weight and opens on 50.
  opening_ = weightFrom == 1 ? openingWeight(QVStoredProfileValue("weight")) : kDefaultWeight;

  showLabel = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{0, H - 265, W, 40}), "showLabel");
  showLabel->setFont(ui::Font::system(20));
  showLabel->setTextColor(QVWizardColors::kRulerReading);
  showLabel->setTextAlignment(ui::TextAlignment::Center);
  showLabel->setText(std::to_string(opening_) + "kg");
  view()->addSubview(showLabel);

  ruler = ui::Nib::outlet(std::make_shared<::QVRuler>(ui::Rect{0, H - 225, W, 100}), "ruler");
  ruler->setRulerDeletate(this);
  view()->addSubview(ruler);
  // 300 ticks of 1 kg with 20 as the minimum, opening on opening_, neither small mode nor
  // ascending.
  ruler->showRulerScrollViewWithCount(kMost, 1, opening_, false, false, kLeast);

  if (auto next = weightNextBtn.lock()) next->setHidden(weightFrom != 0);
}

void QVWeightController::QVRuler(QVRulerScrollView& rulerScrollView) {
  // The weight is truncated while the label rounds to no decimals; the weight is kept even before
  // the label exists.
  weight = int(rulerScrollView.rulerValue);
  if (!showLabel) return;
  char text[48];
  std::snprintf(text, sizeof text, "%.fkg", rulerScrollView.rulerValue);
  showLabel->setText(text);
}

void QVWeightController::nextBtnClick() {
  // Reading the view loads it, so the picker's label request goes out now.
  auto picker = QVMakeTaskPicker();
  picker->view()->setBackgroundColor(ui::Color::white());
  if (auto nav = navigationController()) nav->pushViewController(picker, true);

  auto& defaults = fnd::UserDefaults::standard();
  // Sex and birthday come from the defaults the earlier steps wrote ("sex", "age"), empty when
  // missing; height and weight go as numbers.
  const fnd::Json params = {{"token", QVAccount::currentToken()},
                            {"sex", defaults.stringForKey("sex").value_or("")},
                            {"birthday", defaults.stringForKey("age").value_or("")},
                            {"height", height},
                            {"weight", weight}};
  // The values, not the page: the wizard has moved on when the reply comes.
  const std::string heightText = std::to_string(height), weightText = std::to_string(weight);
  // One message for both a non-zero status and a lost request; nothing is stored in either case.
  auto failed = [] { ui::ProgressHUD::showError("上传用户信息失败", ui::ProgressHUDMaskType::Dark); };
  QVHTTPSessionManager::POSTWithPath(
      "/rest/3.0/user/info/health/", params, true, true, true,
      [heightText, weightText, failed](const net::TaskPtr&, const fnd::Json& reply) {
        if (QVReplyStatus::status(reply) != 0) return failed();
        auto& stored = fnd::UserDefaults::standard();
        stored.setString("height", heightText);
        stored.setString("weight", weightText);
        stored.synchronize();
      },
      [failed](const net::TaskPtr&, const net::Error&) { failed(); });
}

void QVWeightController::viewWillDisappear(bool) {
  // Only when the ruler ended away from the opening weight; moving it away and back sends nothing.
  if (weightFrom != 1 || weight == opening_) return;
  const std::string text = std::to_string(weight);
  if (returnWeightBlock) returnWeightBlock(text);
  // `stored` is read before the save lands, so a refusal puts back the previous weight; with no
  // `shown`, a lost reply's server weight is handed over as it came.
  QVSaveProfileField("weight", text, "weight", returnWeightBlock, QVStoredProfileValue("weight"));
}
