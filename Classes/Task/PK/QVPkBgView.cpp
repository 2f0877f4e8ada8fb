/*
 * Builds the PK card in code and handles its buttons. A white rounded card holds three full-size
 * stages: the intro with the daily quota and the enter button, the picker with four face-down
 * cards, and the result. The result shows both sides, the win or lose tip and either the again
 * button or the out-of-attempts note. A close button lies over all three. Taps on enter and on the
 * cards go to the delegate, which decides what follows. Again flips from the result back to the
 * picker by itself, and close removes the view the card sits in.
 */
#include "Task/PK/QVPkBgView.h"

#include <string>

#include "Core/QVPalette.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace {

constexpr ui::Color kOwnRing = ui::Color::hex(0xfc5151);    // around the user's own picture
constexpr ui::Color kRivalRing = ui::Color::hex(0xffffff);  // around the rival's

constexpr double kW = 266, kH = 400;  // 0.71 × 0.6 of the 375 × 667 screen

std::shared_ptr<ui::Label> makeLabel(ui::Rect frame, const std::string& text, double size, ui::Color color,
                                     ui::TextAlignment alignment = ui::TextAlignment::Center) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setText(text);
  label->setFont(ui::Font::system(size));
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  return label;
}

std::shared_ptr<ui::Button> makeButton(ui::Rect frame, const std::string& title, ui::Color background) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setTitle(title);
  button->setTitleColor(ui::Color::white());
  button->titleLabel()->setFont(ui::Font::system(16));
  button->setBackgroundColor(background);
  // Half the height as the corner radius gives round ends; the 44-high buttons round by 22.
  button->setCornerRadius(frame.height() / 2);
  return button;
}

std::shared_ptr<ui::View> stage(const std::string& name) {
  // Every stage is the card's full 266 × 400 and resizes with it, so the three lie exactly on each
  // other and only their hidden flags decide which one shows.
  auto view = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, kW, kH}), name);
  view->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
  return view;
}

// One side of the result: hat, ringed avatar, name and value, centred on `cx`.
struct Side {
  std::shared_ptr<ui::ImageView> hat, icon;
  std::shared_ptr<ui::Label> name, value;
};

Side makeSide(ui::View& parent, double cx, const std::string& prefix) {
  Side side;
  // The hat's outlet name joins the prefix ("mywinHatView", "otherwinHatView"). The other three
  // pick whole names, and only "my" gives the my… ones.
  side.hat = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Image::named("ic_pk_hat")), prefix + "winHatView");
  // All four parts are centred on cx. The 70-wide avatar spans cx-35 to cx+35 from y 86, and the
  // 30-high hat from y 58 overlaps its top by 2.
  side.hat->setFrame({cx - 22, 58, 44, 30});
  side.hat->setHidden(true);
  side.icon = ui::Nib::outlet(std::make_shared<ui::ImageView>(ui::Image::named("ic_circle_default avatar")),
                              prefix == "my" ? "myiconView" : "othericonView");
  side.icon->setFrame({cx - 35, 86, 70, 70});
  side.name = ui::Nib::outlet(makeLabel({cx - 60, 162, 120, 20}, "", 14, QVPalette::kTextPrimary),
                              prefix == "my" ? "myNameLabel" : "otherNameLabel");
  side.value = ui::Nib::outlet(makeLabel({cx - 62, 186, 124, 24}, "", 13, QVPalette::kTextSecondary),
                               prefix == "my" ? "myStepsLabel" : "otherStepsLabel");
  parent.addSubview(side.hat);
  parent.addSubview(side.icon);
  parent.addSubview(side.name);
  parent.addSubview(side.value);
  return side;
}

std::shared_ptr<ui::View> makeTip(const std::string& outlet, const char* image, const std::string& text,
                                  ui::Color color) {
  // A tip takes the result stage's middle band from y 224, 20 in from each side. Its 48-point
  // picture is centred in the 226-wide tip at x 89, and the text runs below it from y 52.
  auto tip = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{20, 224, kW - 40, 76}), outlet);
  auto picture = std::make_shared<ui::ImageView>(ui::Image::named(image));
  picture->setFrame({(kW - 40) / 2 - 24, 0, 48, 48});
  tip->addSubview(picture);
  tip->addSubview(makeLabel({0, 52, kW - 40, 22}, text, 15, color));
  tip->setHidden(true);
  return tip;
}

}  // namespace

// The card: the close button over three stages of the same size; only the intro shows at first.
BEXO_NIB(QVPkBgView) {
  (void)owner;
  auto card = std::make_shared<QVPkBgView>(ui::Rect{0, 0, kW, kH});
  card->setBackgroundColor(ui::Color::white());
  card->setCornerRadius(10);
  // Clipping keeps the stages inside the card's 10-point rounded corners.
  card->setClipsToBounds(true);

  // Intro: title, the day's quota and the enter button (grey until a quota with attempts left).
  auto first = stage("firestView");
  auto title = ui::Nib::outlet(makeLabel({20, 36, kW - 40, 28}, "步行竞技场", 20, QVPalette::kAccent), "pkTaskLabel");
  title->setFont(ui::Font::boldSystem(20));
  first->addSubview(title);
  auto emblem = std::make_shared<ui::ImageView>(ui::Image::named("ic_taskdetails_pk"));
  emblem->setFrame({kW / 2 - 32, 80, 64, 64});
  first->addSubview(emblem);
  auto header = ui::Nib::outlet(makeLabel({20, 160, kW - 40, 22}, "随机挑选一位对手，一决高下！", 14, QVPalette::kTextSecondary),
                                "pkheaderLabel");
  first->addSubview(header);
  first->addSubview(makeLabel({30, 200, 140, 22}, "每天可PK次数", 15, QVPalette::kTextPrimary, ui::TextAlignment::Left));
  auto everyday = ui::Nib::outlet(makeLabel({kW - 110, 200, 80, 22}, "", 15, QVPalette::kAccent, ui::TextAlignment::Right),
                                  "everydayLabel");
  first->addSubview(everyday);
  first->addSubview(makeLabel({30, 232, 140, 22}, "今日剩余次数", 15, QVPalette::kTextPrimary, ui::TextAlignment::Left));
  auto remainder = ui::Nib::outlet(makeLabel({kW - 110, 232, 80, 22}, "", 15, QVPalette::kAccent, ui::TextAlignment::Right),
                                   "remainderLabel");
  first->addSubview(remainder);
  // Enter starts grey and disabled, and nothing in the card itself enables it.
  auto enter = ui::Nib::outlet(makeButton({40, 300, kW - 80, 44}, "进入PK", QVPalette::kInactive), "enterbtn");
  enter->setEnabled(false);
  first->addSubview(enter);
  card->addSubview(first);

  // Picker: four face-down cards.
  auto second = stage("secondView");
  second->setHidden(true);
  second->addSubview(makeLabel({20, 36, kW - 40, 26}, "选择一位对手", 18, QVPalette::kAccent));
  second->addSubview(makeLabel({20, 64, kW - 40, 20}, "翻开一张牌，看看谁更厉害", 13, QVPalette::kTextHint));
  std::shared_ptr<ui::Button> cards[4];
  // Even i go in the left column at x 28 and odd i in the right at x 141, the first two at y 100
  // and the last two at y 236. Each card is 97 × 124, which leaves 28 points on both outer sides.
  for (int i = 0; i < 4; ++i) {
    const int tag = QVPkBgView::kCardTags[i];
    const double x = i % 2 == 0 ? 28 : kW / 2 + 8, y = i < 2 ? 100 : 236;
    // Each card's outlet name and tag come from the same kCardTags entry, so the delegate can tell
    // the cards apart by the sender's tag.
    cards[i] = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{x, y, kW / 2 - 36, 124}),
                               "pickerBtn" + std::to_string(tag));
    cards[i]->setTag(tag);
    cards[i]->setBackgroundImage(ui::Image::named("ic_pk_card"));
    second->addSubview(cards[i]);
  }
  card->addSubview(second);

  // Result: my side against the opponent's, the message, then once more or out of attempts.
  auto third = stage("thirdView");
  third->setHidden(true);
  third->addSubview(makeLabel({20, 24, kW - 40, 24}, "PK结果", 18, QVPalette::kAccent));
  // The sides sit at a quarter and three quarters of the width, each pulled 4 points toward the
  // middle: centres 70.5 and 195.5.
  const Side mine = makeSide(*third, kW / 4 + 4, "my");
  const Side other = makeSide(*third, kW * 3 / 4 - 4, "other");
  // VS is centred on the card's midline and spans y 106 to 136, so its centre at 121 matches the
  // avatars' centre (86 + 35).
  auto vs = makeLabel({kW / 2 - 20, 106, 40, 30}, "VS", 22, QVPalette::kGold);
  vs->setFont(ui::Font::boldSystem(22));
  third->addSubview(vs);
  auto win = makeTip("wintipView", "ic_pk_win", "恭喜你，赢得了这场PK！", QVPalette::kAccent);
  auto lose = makeTip("losetipView", "ic_pk_lose", "很遗憾，下次再接再厉！", QVPalette::kTextHint);
  third->addSubview(win);
  third->addSubview(lose);
  // Again and the out-of-attempts note share the bottom of the result stage. The note starts
  // hidden, so again is the one that shows at first.
  auto once = ui::Nib::outlet(makeButton({40, 318, kW - 80, 44}, "再来一次", QVPalette::kAccent), "onceBtn");
  third->addSubview(once);
  auto outOf = ui::Nib::outlet(makeLabel({20, 328, kW - 40, 24}, "今日PK次数已用完，明天再来吧", 14, QVPalette::kTextHint),
                               "outOfLabel");
  outOf->setHidden(true);
  third->addSubview(outOf);
  card->addSubview(third);

  // Added last, so it lies over every stage; its flexible left margin keeps it at the right edge.
  auto close = ui::Nib::outlet(std::make_shared<ui::Button>(ui::Rect{kW - 40, 4, 36, 36}), "closeBtn");
  close->setImage(ui::Image::named("ic_pk_close"));
  close->setAutoresizingMask(ui::FlexibleLeftMargin);
  card->addSubview(close);

  card->pkTaskLabel = title;
  card->pkheaderLabel = header;
  card->everydayLabel = everyday;
  card->remainderLabel = remainder;
  card->enterbtn = enter;
  card->firestView = first;
  card->secondView = second;
  card->thirdView = third;
  card->mywinHatView = mine.hat;
  card->myiconView = mine.icon;
  card->myNameLabel = mine.name;
  card->myStepsLabel = mine.value;
  card->otherwinHatView = other.hat;
  card->othericonView = other.icon;
  card->otherNameLabel = other.name;
  card->otherStepsLabel = other.value;
  card->wintipView = win;
  card->losetipView = lose;
  card->onceBtn = once;
  card->outOfLabel = outOf;
  close->addTarget(card.get(), &QVPkBgView::closeBtn, ui::ControlEvents::TouchUpInside);
  enter->addTarget(card.get(), &QVPkBgView::enterBtn, ui::ControlEvents::TouchUpInside);
  // All four picker cards share pickerBtn, and the sender's tag tells them apart.
  for (const auto& c : cards) c->addTarget(card.get(), &QVPkBgView::pickerBtn, ui::ControlEvents::TouchUpInside);
  once->addTarget(card.get(), &QVPkBgView::onceMoreBtn, ui::ControlEvents::TouchUpInside);
  return {card};
}

// Each call loads a new card from the "QVPkBgView" layout.
std::shared_ptr<QVPkBgView> QVPkBgView::CreatpkBgView() { return ui::Nib::loadAs<QVPkBgView>("QVPkBgView"); }

void QVPkBgView::awakeFromNib() {
  // Each entry holds a reference to the weak field, not a copy, and locks it in the loop; an
  // avatar that is gone is skipped.
  struct Ring {
    const std::weak_ptr<ui::ImageView>& view;
    ui::Color color;
  } rings[] = {{myiconView, kOwnRing}, {othericonView, kRivalRing}};
  for (const auto& ring : rings) {
    auto view = ring.view.lock();
    if (!view) continue;
    view->setBorderWidth(1.0);
    view->setBorderColor(ring.color);
    view->setClipsToBounds(true);
    // The radius together with clipping rounds the picture itself as well as its 1-point border.
    view->setCornerRadius(kAvatarRadius);
  }
}

void QVPkBgView::closeBtn(ui::Button*) {
  // The card is closed by removing the view it sits in; a card that sits in no view ignores the
  // tap.
  ui::View* cover = superview();
  if (!cover) return;
  // The host may hold neither any more: keep both alive until they are off the screen.
  auto keep = sharedAs<QVPkBgView>();
  auto keepCover = cover->sharedAs<ui::View>();
  keepCover->removeFromSuperview();
}

void QVPkBgView::enterBtn(ui::Button* sender) {
  // The card only relays the tap. The empty QVPkEnterBtn value picks the delegate's overload, and
  // the sender is passed on. With no delegate alive, the tap does nothing.
  if (auto host = delegate.lock()) host->qvpkBgView(*this, QVPkEnterBtn{}, sender);
}

void QVPkBgView::pickerBtn(ui::Button* sender) {
  // The same relay for a picker card, with QVPkPickerBtn picking the overload and the sender's tag
  // naming the card.
  if (auto host = delegate.lock()) host->qvpkBgView(*this, QVPkPickerBtn{}, sender);
}

void QVPkBgView::onceMoreBtn(ui::Button*) {
  // Again needs no delegate: it hides the result and shows the picker, leaving the intro and the
  // result's contents as they were.
  if (auto third = thirdView.lock()) third->setHidden(true);
  if (auto second = secondView.lock()) second->setHidden(false);
}
