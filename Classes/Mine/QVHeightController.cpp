/*
 * Runs the height page. loadView fixes the prompt's top before buildHeightPage reads it.
 * viewDidLoad adds the reading label and a ruler turned upright, and the ruler's delegate call
 * keeps height and the label current. The height, rounded up, goes to the weight page in mode 0.
 * In mode 1 it goes to the return block and a profile save when the editor is left changed.
 */
#include "Mine/QVHeightController.h"

#include "Mine/QVWeightController.h"
#include "Mine/QVWizardColors.h"
#include "Mine/QVWizardPageLayout.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <numbers>
#include <string>

namespace {

// A stored height the ruler can show, else the wizard's 160.
int openingHeight(const std::string& stored) {
  char* end = nullptr;
  const double v = std::strtod(stored.c_str(), &end);
  // Text that does not parse, or a non-finite number, gives 160.
  if (end == stored.c_str() || !std::isfinite(v)) return int(QVHeightController::kDefaultHeight);
  // The value is rounded up, then bounded: "172.3" opens on 173, and "350" on 160.
  const int h = int(std::ceil(v));
  return h >= QVHeightController::kLeast && h <= QVHeightController::kMost ? h
                                                                          : int(QVHeightController::kDefaultHeight);
}

}  // namespace

std::vector<ui::NibObject> buildHeightPage([[maybe_unused]] ui::Responder* owner) {
  auto* page = dynamic_cast<QVHeightController*>(owner);
  const double W = 375, H = 667;
  // The ruler stands along the left edge; the prompt sits above its value, right of it.
  const double top = page ? page->topConstraint : H * 0.4;
  auto layout = QVWizardPageLayout::make("你的身高是多少？", {110, top - 50, W - 120, 30}, nullptr, "heightNextBtn");
  layout.prompt->setTextAlignment(ui::TextAlignment::Left);
  if (page) {
    page->heightNextBtn = layout.next;
    layout.next->addTarget(page, &QVHeightController::nextBtn, ui::ControlEvents::TouchUpInside);
  }
  return {layout.root};
}

BEXO_NIB(QVHeightController) { return buildHeightPage(owner); }

QVHeightController::QVHeightController() { setTitle("身高"); }
QVHeightController::~QVHeightController() = default;

void QVHeightController::loadView() {
  // Set before the nib loads, since buildHeightPage reads it.
  topConstraint = ui::Application::screenBounds().height() * 0.4;
  ui::Nib::loadView(*this, "QVHeightController");
}

void QVHeightController::viewDidLoad() {
  const ui::Size screen = ui::Application::screenBounds().size;
  const double W = screen.width, H = screen.height;
  opening_ = heightFrom == 1 ? openingHeight(QVStoredProfileValue("height")) : int(kDefaultHeight);

  showLabel = ui::Nib::outlet(std::make_shared<ui::Label>(ui::Rect{100, H / 2 - 20, 80, 40}), "showLabel");
  showLabel->setFont(ui::Font::system(20));
  showLabel->setTextColor(QVWizardColors::kRulerReading);
  showLabel->setText(std::to_string(opening_) + "cm");
  view()->addSubview(showLabel);

  // This is a W×100 strip centred at (50, H/2); turned a quarter turn, it stands 100 wide and W
  // tall, covering x 0 to 100.
  auto stand = std::make_shared<ui::View>(ui::Rect{50 - W / 2, H / 2 - 50, W, 100});
  stand->setUserInteractionEnabled(true);
  stand->setTransform(ui::AffineTransform::rotation(std::numbers::pi / 2));
  ruler = ui::Nib::outlet(std::make_shared<::QVRuler>(ui::Rect{0, 0, W, 100}), "ruler");
  ruler->setUserInteractionEnabled(true);
  ruler->setRulerDeletate(this);
  stand->addSubview(ruler);
  view()->addSubview(stand);
  // Ascending: the current value is a tick position, which shows count + minimum − it.
  ruler->showRulerScrollViewWithCount(kMost, 1, double(kMost + kLeast - opening_), false, true, kLeast);

  if (auto next = heightNextBtn.lock()) next->setHidden(heightFrom != 0);
  if (heightFrom == 1) ruler->setFirstAppear(false);
}

void QVHeightController::QVRuler(QVRulerScrollView& rulerScrollView) {
  height = rulerScrollView.rulerValue;
  if (!showLabel) return;
  char text[48];
  // The label rounds to the nearest value, so 172.4 shows "172cm", while nextBtn and the editor
  // round the same value up to 173.
  std::snprintf(text, sizeof text, "%.fcm", height);
  showLabel->setText(text);
}

void QVHeightController::nextBtn() {
  auto weight = std::make_shared<QVWeightController>();
  weight->setHeight(int(std::ceil(height)));
  weight->setWeightFrom(0);
  weight->view()->setBackgroundColor(ui::Color::white());
  if (auto nav = navigationController()) nav->pushViewController(weight, true);
}

void QVHeightController::viewWillDisappear(bool) {
  if (heightFrom != 1) return;
  // The rounded-up pick, so 172.2 becomes 173, is compared with the value the ruler opened on.
  const int picked = int(std::ceil(height));
  // Untouched, the editor saves nothing and leaves the row as it is.
  if (picked == opening_) return;
  const std::string text = std::to_string(picked);
  if (returnHeightBlcok) returnHeightBlcok(text);
  QVSaveProfileField("height", text, "height", returnHeightBlcok, QVStoredProfileValue("height"));
}
