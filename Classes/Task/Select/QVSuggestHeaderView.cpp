/*
 * Builds the suggestion header's fixed title and note for its interface file; suggestHeaderView
 * loads it from there. Neither label is an outlet, so nothing changes the text after loading.
 */
#include "Task/Select/QVSuggestHeaderView.h"

#include "Core/QVPalette.h"
#include "ui/Label.h"
#include "ui/Nib.h"

BEXO_NIB(QVSuggestHeaderView) {
  const double W = 285;
  auto header = std::make_shared<QVSuggestHeaderView>(ui::Rect{0, 0, W, 150});
  header->setBackgroundColor(ui::Color::clear());

  // The title sits 76 points down and the note at y 108. Both are inset 20 points on each side of
  // the 285-point width and widen with it.
  auto title = std::make_shared<ui::Label>(ui::Rect{20, 76, W - 40, 28});
  title->setText("为你推荐");
  title->setFont(ui::Font::boldSystem(20));
  title->setTextColor(QVPalette::kGold);
  title->setAutoresizingMask(ui::FlexibleWidth);
  header->addSubview(title);

  auto body = std::make_shared<ui::Label>(ui::Rect{20, 108, W - 40, 36});
  body->setText("挑选你想养成的健康任务，\n同一时间最好不要超过六个");
  // Zero lines lets the note wrap at its explicit line break and wherever else it needs to.
  body->setNumberOfLines(0);
  body->setFont(ui::Font::system(13));
  body->setTextColor(ui::Color::white().withAlpha(0.7f));
  body->setAutoresizingMask(ui::FlexibleWidth);
  header->addSubview(body);
  return {header};
}

std::shared_ptr<QVSuggestHeaderView> QVSuggestHeaderView::suggestHeaderView() {
  return ui::Nib::loadAs<QVSuggestHeaderView>("QVSuggestHeaderView");
}
