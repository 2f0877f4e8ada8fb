/*
 * Builds the birthday page and carries its value. buildAgePage lays out the prompt, picker and
 * next button and wires them to the owning controller. viewDidLoad bounds and seeds the picker,
 * and each picker change lands in ageValue as "yyyyMMdd" text. That text is used by the next
 * button in wizard mode 0, or when the page is left in editor mode 1.
 */
#include "Mine/QVAgeController.h"

#include "Mine/QVHeightController.h"
#include "Mine/QVWizardPageLayout.h"
#include "foundation/Date.h"
#include "foundation/UserDefaults.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/NavigationController.h"
#include "ui/Nib.h"

namespace {

constexpr const char* kFormat = "yyyyMMdd";

}  // namespace

std::vector<ui::NibObject> buildAgePage([[maybe_unused]] ui::Responder* owner) {
  // The owner may be another responder; then page is null and the views are built without being
  // wired.
  auto* page = dynamic_cast<QVAgeController*>(owner);
  const double W = 375;
  auto picker = ui::Nib::outlet(std::make_shared<ui::DatePicker>(ui::Rect{20, 190, W - 40, 216}), "datePicker");
  picker->setAutoresizingMask(ui::FlexibleWidth);
  auto layout = QVWizardPageLayout::make("你的生日是哪一天？", {0, 130, W, 30}, picker, "ageNextBtn");
  if (page) {
    page->datePicker = picker;
    page->ageNextBtn = layout.next;
    layout.next->addTarget(page, &QVAgeController::nextBtnClick, ui::ControlEvents::TouchUpInside);
  }
  return {layout.root};
}

BEXO_NIB(QVAgeController) { return buildAgePage(owner); }

QVAgeController::QVAgeController() { setTitle("年龄"); }
QVAgeController::~QVAgeController() = default;

void QVAgeController::loadView() { ui::Nib::loadView(*this, "QVAgeController"); }

void QVAgeController::viewDidLoad() {
  if (auto next = ageNextBtn.lock()) next->setHidden(ageFrom != 0);
  if (!datePicker) return;
  datePicker->setLocale("zh-Hans");
  datePicker->setMinimumDate(fnd::parseDate(kMinimumBirthday, kFormat));
  datePicker->setMaximumDate(fnd::parseDate(kMaximumBirthday, kFormat));
  // An empty text would parse as a day of its own.
  auto start = ageFrom == 0 || myAgeString.empty() ? std::nullopt : fnd::parseDate(myAgeString, kFormat);
  if (!start) start = fnd::parseDate(kDefaultBirthday, kFormat);
  if (start) datePicker->setDate(*start);
  datePicker->addTarget(this, &QVAgeController::datePickerValueChanged, ui::ControlEvents::ValueChanged);
}

void QVAgeController::datePickerValueChanged() {
  if (datePicker) ageValue = fnd::formatDate(datePicker->date(), kFormat);
}

void QVAgeController::nextBtnClick() {
  auto& defaults = fnd::UserDefaults::standard();
  // A picker that was never moved leaves ageValue empty, so the default birthday is stored.
  defaults.setString("age", ageValue.empty() ? kDefaultBirthday : ageValue);
  defaults.synchronize();
  auto height = std::make_shared<QVHeightController>();
  height->setHeightFrom(0);
  height->view()->setBackgroundColor(ui::Color::white());
  if (auto nav = navigationController()) nav->pushViewController(height, true);
}

void QVAgeController::viewWillDisappear(bool) {
  // Only the editor saves, and only after the picker changed; the return block gets the new text
  // before the save runs.
  if (ageFrom != 1 || ageValue.empty()) return;
  if (returnAgeBlock) returnAgeBlock(ageValue);
  std::string stored = QVStoredProfileValue("age");
  if (stored == "-1") stored.clear();
  QVSaveProfileField("birthday", ageValue, "age", returnAgeBlock, stored);
}
