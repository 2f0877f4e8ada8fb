/*
 * Builds the sex page under the interface name "QVSexController" and handles its taps. The builder
 * makes two option tiles, each a white view filled by a same-sized button whose tag is the sex
 * code, and hands buttons and tiles to the controller as weak outlets that viewDidLoad then
 * outlines. A tap recolours the tiles and, by mode, either stores the code and pushes the birthday
 * page or keeps it for the save viewWillDisappear sends through QVSaveProfileField.
 */
#include "Mine/QVSexController.h"

#include "Core/QVPalette.h"
#include "Mine/QVAgeController.h"
#include "Mine/QVWizardColors.h"
#include "Mine/QVWizardPageLayout.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

#include <string>

namespace {

// The row text of a sex code.
std::string sexText(const std::string& code) {
  // Any other code, an unset one included, reads as "请填写".
  if (code == "1") return "男";
  if (code == "0") return "女";
  return "请填写";
}

std::shared_ptr<ui::View> option(double x, const char* title, int tag, const char* viewName, const char* name,
                                 std::shared_ptr<ui::Button>& button) {
  // Tile and button are both registered under their outlet names; the button comes back through
  // `button` so the builder can wire it.
  auto frame = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{x, 0, 120, 120}), viewName);
  frame->setBackgroundColor(ui::Color::white());
  button = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{0, 0, 120, 120}), name);
  button->setTitle(title);
  button->setTitleColor(QVPalette::kTextPrimary);
  button->titleLabel()->setFont(ui::Font::system(20));
  button->setTag(tag);
  frame->addSubview(button);
  return frame;
}

}  // namespace

std::vector<ui::NibObject> buildSexPage([[maybe_unused]] ui::Responder* owner) {
  // Null for another owner; the page is then built but nothing is wired.
  auto* page = dynamic_cast<QVSexController*>(owner);
  const double W = 375;
  auto options = std::make_shared<ui::View>(ui::Rect{0, 240, W, 120});
  options->setAutoresizingMask(ui::FlexibleLeftMargin | ui::FlexibleRightMargin);
  std::shared_ptr<ui::Button> male, female;
  // With W = 375 the male tile starts at 47.5 and the female one at 207.5: two 120-point tiles 40
  // points apart, centred on 187.5.
  auto maleView = option(W / 2 - 140, "男", 1, "maleView", "maleBtn", male);
  auto femaleView = option(W / 2 + 20, "女", 0, "femaleView", "femaleBtn", female);
  options->addSubview(maleView);
  options->addSubview(femaleView);

  // The sex page goes on at the tap: no next button.
  auto layout = QVWizardPageLayout::make("请选择你的性别", {0, 170, W, 30}, options, "");
  if (page) {
    page->maleBtn = male;
    page->femaleBtn = female;
    page->maleView = maleView;
    page->femaleView = femaleView;
    male->addTarget(page, &QVSexController::sexClick, ui::ControlEvents::TouchUpInside);
    female->addTarget(page, &QVSexController::sexClick, ui::ControlEvents::TouchUpInside);
  }
  return {layout.root};
}

BEXO_NIB(QVSexController) { return buildSexPage(owner); }

QVSexController::QVSexController() { setTitle("性别"); }

void QVSexController::loadView() { ui::Nib::loadView(*this, "QVSexController"); }

void QVSexController::viewDidLoad() {
  for (const auto& weak : {maleView, femaleView}) {
    if (auto v = weak.lock()) {
      v->setBorderColor(QVWizardColors::kChosen);
      v->setBorderWidth(1);
      v->setCornerRadius(5);
    }
  }
}

void QVSexController::viewWillAppear(bool) {
  if (auto nav = navigationController()) nav->setNavigationBarHidden(false, false);
}

void QVSexController::sexClick(ui::Button* sender) {
  if (!sender) return;
  // Any sender that is not the male button counts as female.
  const bool male = sender == maleBtn.lock().get();
  sender->setAdjustsImageWhenDisabled(false);
  if (auto previous = selectedButton.lock()) previous->setEnabled(true);
  sender->setEnabled(false);
  selectedButton = std::static_pointer_cast<ui::Button>(sender->shared());
  auto picked = male ? maleView.lock() : femaleView.lock();
  auto other = male ? femaleView.lock() : maleView.lock();
  if (picked) picked->setBackgroundColor(QVWizardColors::kChosen);
  if (other) other->setBackgroundColor(ui::Color::white());
  sender->setEnabled(true);

  // Wizard mode stores the code at once and moves on; reading age->view() loads the birthday page
  // so its background is set before the push.
  if (from == 0) {
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString("sex", male ? "1" : "0");
    defaults.synchronize();
    auto age = std::make_shared<QVAgeController>();
    age->setAgeFrom(0);
    age->view()->setBackgroundColor(ui::Color::white());
    if (auto nav = navigationController()) nav->pushViewController(age, true);
    return;
  }
  // Editor mode takes the code from the tag and hands the words to the block at once; the server
  // hears of it only when the page goes away.
  sexString = std::to_string(sender->tag());
  if (returnSexBlock) returnSexBlock(male ? "男" : "女");
}

void QVSexController::viewWillDisappear(bool) {
  if (from != 1 || sexString.empty()) return;
  // Saves the last tapped code even when it equals the stored one; refusal hands back the stored
  // code worded by sexText, and a lost reply's server code is worded the same way.
  QVSaveProfileField("sex", sexString, "sex", returnSexBlock, sexText(QVStoredProfileValue("sex")), sexText);
}
