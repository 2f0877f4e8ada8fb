/*
 * Builds the footer with its get-task button. Taps reach the delegate through getTaskClick.
 * setSuggestArray stores the chosen ids and switches the button between enabled and disabled.
 */
#include "Task/Select/QVSuggestFooterView.h"

#include "Core/QVPalette.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVSuggestFooterView) {
  const double W = 285;
  auto footer = std::make_shared<QVSuggestFooterView>(ui::Rect{0, 0, W, 110});
  footer->setBackgroundColor(ui::Color::clear());

  auto button = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{20, 36, W - 40, 44}), "suggestBtn");
  button->setTitle("领取任务");
  button->setTitleColor(ui::Color::white());
  button->titleLabel()->setFont(ui::Font::system(17));
  button->setCornerRadius(22);
  button->setAutoresizingMask(ui::FlexibleWidth);
  button->addTarget(footer, &QVSuggestFooterView::getTaskClick, ui::ControlEvents::TouchUpInside);
  footer->addSubview(button);
  footer->suggestBtn = button;
  // With an empty list the button opens disabled and in the inactive colour until suggestions are
  // chosen.
  footer->setSuggestArray({});
  return {footer};
}

std::shared_ptr<QVSuggestFooterView> QVSuggestFooterView::suggestFooterView() {
  return ui::Nib::loadAs<QVSuggestFooterView>("QVSuggestFooterView");
}

void QVSuggestFooterView::setSuggestArray(std::vector<int> array) {
  suggestArray = std::move(array);
  auto button = suggestBtn.lock();
  // Without the outlet, only the ids are stored; the button's look catches up on the next call.
  if (!button) return;
  const bool any = !suggestArray.empty();
  button->setEnabled(any);
  button->setBackgroundColor(any ? QVPalette::kAccent : QVPalette::kInactive);
}

void QVSuggestFooterView::getTaskClick(ui::Button* sender) {
  // With no delegate the tap is dropped.
  if (auto d = delegate.lock()) d->suggestFooter(this, sender);
}
