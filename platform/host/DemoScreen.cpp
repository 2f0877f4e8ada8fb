/*
 * Builds the demo's main page and a widgets page from the platform controls. showDemoScreen makes
 * a window with the main page as its root. The main page's 组件 button presents the widgets page,
 * and that page's 返回 button dismisses it. Every frame is a fixed point value worked out from the
 * root view's width at viewDidLoad, so nothing is laid out again if the width changes. Button taps
 * reach their actions through closures; views a closure changes are held weakly, and the tap
 * counter lives on the controller.
 */
#include "host/DemoScreen.h"

#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "host/Overlays.h"
#include "host/Run.h"
#include "render/Painter.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Window.h"
#include "widgets/GifIndicator.h"
#include "widgets/NetworkActivityIndicator.h"
#include "widgets/ProgressHUD.h"
#include "widgets/BannerCarousel.h"
#include "widgets/DarkBlurView.h"
#include "widgets/RollingNumberView.h"
#include "widgets/SpringAnimation.h"
#include "widgets/TextHUD.h"

namespace host {

namespace {

using ui::Color;
using ui::Rect;

// The accent is used for both pages' top bars, filled buttons, outlined buttons' title and border,
// the title label and the first tab's caption.
const Color kAccent = Color::hex(0x7c59c4);
const Color kText = Color::hex(0x333333);
const Color kGrey = Color::hex(0x999999);

std::shared_ptr<ui::Label> makeLabel(const Rect& frame, std::string_view text, const ui::Font& font, const Color& color,
                                     ui::TextAlignment alignment = ui::TextAlignment::Left) {
  auto l = std::make_shared<ui::Label>(frame);
  l->setText(text);
  l->setFont(font);
  l->setTextColor(color);
  l->setTextAlignment(alignment);
  return l;
}

// The corner radius is half the height, so the button is a pill: 36 points high gives a radius of
// 18. Filled means a white title on the accent; otherwise an accent title on white with a
// one-point accent border.
std::shared_ptr<ui::Button> makeButton(const Rect& frame, std::string_view title, std::string id, bool filled) {
  auto b = std::make_shared<ui::Button>(frame);
  b->setTitle(title);
  b->setTitleColor(filled ? Color::white() : kAccent);
  b->setBackgroundColor(filled ? kAccent : Color::white());
  b->setCornerRadius(frame.height() / 2);
  if (!filled) {
    b->setBorderColor(kAccent);
    b->setBorderWidth(1);
  }
  b->titleLabel()->setFont(ui::Font::system(15));
  b->setIdentifier(std::move(id));
  return b;
}

// A field whose text keeps clear of its rounded border.
class DemoField : public ui::TextField {
 public:
  using ui::TextField::TextField;
  // Takes 12 points off two opposite sides of the bounds and nothing off the other two.
  Rect textRectForBounds(const Rect& bounds) const override { return bounds.inset({0, 12, 0, 12}); }
};

// Does nothing when there is no key window. The text HUD removes itself from its window once
// hidden, so repeated calls leave no HUDs behind.
void headsUp(std::string_view text) {
  ui::Window* window = ui::Application::shared().keyWindow();
  if (!window) return;
  auto hud = ui::TextHUD::showHUDAddedTo(*window, true);
  hud->setMode(ui::TextHUDMode::Text);
  hud->setLabelText(text);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->hide(true, 1.0);
}


// The demo's banners are drawn here rather than fetched: a colour band with a caption per
// address, through the carousel's image-loading hook as the app's loader would be.
void drawDemoBanner(const std::shared_ptr<ui::ImageView>& view, const std::string& url, const ui::ImagePtr&) {
  static const Color bands[][2] = {{Color::hex(0x7c59c4), Color::hex(0xb59cf0)},
                                   {Color::hex(0xf08a4b), Color::hex(0xf7c873)},
                                   {Color::hex(0x3fa7d6), Color::hex(0x9ee0c8)}};
  std::size_t i = url.empty() ? 0 : std::size_t(url.back() - '0') % 3;
  // The gradient runs from (0, 0) to (375, 139) between the band's two colours. The caption is
  // centred in a 30-point strip starting at y 52.
  view->setImage(ui::Image::render({375, 139}, 0, [&](gfx::Painter& p) {
    p.fillLinearGradient({0, 0, 375, 139}, {bands[i][0], bands[i][1]}, {0, 1}, {0, 0}, {375, 139});
    gfx::TextStyle st;
    st.font = ui::Font::boldSystem(22);
    st.alignment = ui::TextAlignment::Center;
    p.drawText("健康活动 " + std::to_string(i + 1), st, Color::white(), {0, 52, 375, 30});
  }));
}

// The widgets page: the banner carousel, the rolling number, the spring and the dark blur.
class DemoWidgetsViewController : public ui::ViewController {
 public:
  // The layout starts below a 64-point bar, in this order: the carousel, the coin total, the
  // spring box and its button, then the blur over stripes.
  void viewDidLoad() override {
    auto& root = view();
    root->setBackgroundColor(Color::hex(0xf6f6f6));
    double w = root->width();

    auto bar = std::make_shared<ui::View>(Rect{0, 0, w, 64});
    bar->setBackgroundColor(kAccent);
    bar->addSubview(makeLabel({0, 20, w, 44}, "平台组件", ui::Font::boldSystem(18), Color::white(), ui::TextAlignment::Center));
    auto back = std::make_shared<ui::Button>(Rect{8, 20, 60, 44});
    back->setTitle("返回");
    back->setTitleColor(Color::white());
    back->setIdentifier("widgetsBackBtn");
    // Captures the controller, so the tap dismisses the page this button sits on.
    back->addAction([this](ui::Control&) { dismissViewController(true); }, ui::ControlEvents::TouchUpInside);
    bar->addSubview(back);
    root->addSubview(bar);

    auto carousel = std::make_shared<ui::BannerCarousel>(Rect{0, 64, w, 139}, ui::Image::named("ic_circle_default avatar"));
    carousel->setIdentifier("bannerCarousel");
    // The carousel gets its pictures from drawDemoBanner rather than from the network, one per
    // address below.
    carousel->setImageLoader(drawDemoBanner);
    carousel->setImageURLs({"demo://banner/0", "demo://banner/1", "demo://banner/2"});
    // The index starts at 0, so the first banner reports "第 1 张".
    carousel->setOnSelect([](int index) { headsUp("点击了第 " + std::to_string(index + 1) + " 张横幅"); });
    root->addSubview(carousel);

    root->addSubview(makeLabel({20, 219, 200, 20}, "累计金币", ui::Font::system(13), kGrey));
    auto coins = std::make_shared<ui::RollingNumberView>(Rect{20, 239, 160, 44});
    coins->setFont(ui::Font::system(28));
    coins->setTextAlignment(ui::TextAlignment::Left);
    coins->setIdentifier("coinNumber");
    coins->setValue(1280);
    root->addSubview(coins);
    auto sign = makeButton({w - 124, 243, 104, 36}, "签到+5", "rollBtn", true);
    // Held weakly so the button's action does not keep the number view alive; once it is gone a
    // tap does nothing. Each tap adds 5, animated, so 1280 becomes 1285.
    std::weak_ptr<ui::RollingNumberView> weakCoins = coins;
    sign->addAction(fnd::weakly(weakCoins, [](const auto& c, ui::Control&) { c->setValue(c->value() + 5, true); }),
                    ui::ControlEvents::TouchUpInside);
    root->addSubview(sign);

    // Centred horizontally: with w = 375 the box starts at x 112.5.
    auto box = std::make_shared<ui::View>(Rect{(w - 150) / 2, 300, 150, 85});
    box->setBackgroundColor(kAccent);
    box->setCornerRadius(8);
    box->setIdentifier("springBox");
    auto caption = makeLabel({0, 0, 150, 85}, "弹簧动画", ui::Font::system(15), Color::white(), ui::TextAlignment::Center);
    // The caption stretches with the box, so its text stays centred while the spring changes the
    // box's frame.
    caption->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
    box->addSubview(caption);
    root->addSubview(box);
    auto springBtn = makeButton({20, 398, w - 40, 36}, "弹一下", "springBtn", false);
    std::weak_ptr<ui::View> weakBox = box;
    springBtn->addAction(
        fnd::weakly(weakBox, [w](const auto& b, ui::Control&) {
          ui::SpringAnimation spring;
          spring.speed = 20;
          spring.bounciness = 20;
          spring.animateFrame(*b, {(w - 150) / 2, 300, 150, 85}, Rect{w / 2, 342, 20, 12});
        }),
        ui::ControlEvents::TouchUpInside);
    root->addSubview(springBtn);

    // The dark blur over coloured stripes, so what lies beneath shows through.
    const Color stripes[] = {Color::hex(0xf08a4b), Color::hex(0x3fa7d6), Color::hex(0x9ee0c8), Color::hex(0xf7c873)};
    // Four stripes, each a quarter of the width and 200 points high from y 450. The blur from y
    // 480 lies over all of them.
    for (int i = 0; i < 4; ++i) {
      auto s = std::make_shared<ui::View>(Rect{w / 4 * i, 450, w / 4, 200});
      s->setBackgroundColor(stripes[i]);
      root->addSubview(s);
    }
    auto blur = std::make_shared<ui::DarkBlurView>(Rect{20, 480, w - 40, 140});
    blur->setCornerRadius(10);
    blur->setIdentifier("darkBlur");
    blur->addSubview(makeLabel({0, 0, w - 40, 140}, "深色磨砂遮罩", ui::Font::system(17), Color::white(), ui::TextAlignment::Center));
    root->addSubview(blur);
  }
};

}  // namespace

// The main page, top to bottom: the bar, the title, the tab pictures, the phone field, the tap
// counter, six overlay buttons, the habit list and the picture button.
void DemoViewController::viewDidLoad() {
  auto& root = view();
  root->setBackgroundColor(Color::hex(0xf6f6f6));
  double w = root->width();

  auto bar = std::make_shared<ui::View>(Rect{0, 0, w, 64});
  bar->setBackgroundColor(kAccent);
  bar->addSubview(makeLabel({0, 20, w, 44}, "Bexo 演示", ui::Font::boldSystem(18), Color::white(), ui::TextAlignment::Center));
  auto widgetsBtn = std::make_shared<ui::Button>(Rect{w - 68, 20, 60, 44});
  widgetsBtn->setTitle("组件");
  widgetsBtn->setTitleColor(Color::white());
  widgetsBtn->setIdentifier("widgetsBtn");
  // Presents a new widgets page on every tap.
  widgetsBtn->addAction(
      [this](ui::Control&) { presentViewController(std::make_shared<DemoWidgetsViewController>(), true); },
      ui::ControlEvents::TouchUpInside);
  bar->addSubview(widgetsBtn);
  root->addSubview(bar);

  auto title = makeLabel({0, 76, w, 28}, "养成健康好习惯", ui::Font::boldSystem(20), kAccent, ui::TextAlignment::Center);
  title->setIdentifier("titleLabel");
  root->addSubview(title);
  root->addSubview(makeLabel({0, 104, w, 18}, "平台控件一览", ui::Font::system(13), kGrey, ui::TextAlignment::Center));

  // The four tab pictures, as the tab bar shows them.
  const char* tabs[4][2] = {{"ic_home_mission_select", "任务"},
                            {"ic_circle_default", "圈子"},
                            {"ic_find_default", "发现"},
                            {"ic_home_my_normal", "我的"}};
  for (int i = 0; i < 4; ++i) {
    // The centre of the i-th quarter of the width: with w = 375, tab 1 is at 375 / 8 × 3 =
    // 140.625. The 24-point icon and the 80-point caption are both centred on it.
    double cx = w / 8 * (2 * i + 1);
    auto icon = std::make_shared<ui::ImageView>(ui::Image::named(tabs[i][0]));
    icon->setFrame({cx - 12, 134, 24, 24});
    root->addSubview(icon);
    // The first tab's caption takes the accent, as a selected tab would.
    root->addSubview(makeLabel({cx - 40, 160, 80, 16}, tabs[i][1], ui::Font::system(12), i == 0 ? kAccent : kGrey,
                               ui::TextAlignment::Center));
  }

  auto field = std::make_shared<DemoField>(Rect{20, 192, w - 40, 40});
  field->setBackgroundColor(Color::white());
  field->setCornerRadius(6);
  field->setBorderColor(Color::hex(0xdddddd));
  field->setBorderWidth(1);
  field->setPlaceholder("请输入手机号码");
  field->setPlaceholderColor(Color::hex(0xbbbbbb));
  field->setFont(ui::Font::system(15));
  field->setTextColor(kText);
  field->setKeyboardType(ui::KeyboardType::NumberPad);
  field->setIdentifier("phoneNumTextField");
  // The action is added to the field itself, so the Control it receives is this TextField. Ending
  // the edit closes the keyboard, then shows either the entered text or a message that nothing was
  // typed.
  field->addAction(
      [](ui::Control& c) {
        auto& f = static_cast<ui::TextField&>(c);
        f.resignFirstResponder();
        ui::ProgressHUD::showInfo(f.text().empty() ? "没有输入内容" : "已输入：" + f.text(), ui::ProgressHUDMaskType::Dark);
      },
      ui::ControlEvents::EditingDidEndOnExit);
  root->addSubview(field);

  auto count = makeLabel({140, 244, w - 160, 36}, "已点击 0 次", ui::Font::system(15), kText);
  count->setIdentifier("tapCountLabel");
  root->addSubview(count);
  auto tapBtn = makeButton({20, 244, 104, 36}, "点我", "tapBtn", true);
  std::weak_ptr<ui::Label> weakCount = count;
  tapBtn->addAction(
      [this, weakCount](ui::Control&) {
        ++taps_;
        if (auto l = weakCount.lock()) l->setText("已点击 " + std::to_string(taps_) + " 次");
      },
      ui::ControlEvents::TouchUpInside);
  root->addSubview(tapBtn);

  // Each row of the table becomes one outlined button: its title, its identifier and what a tap
  // does.
  struct Demo {
    const char* title;
    const char* id;
    std::function<void()> action;
  };
  std::vector<Demo> demos = {
      {"成功提示", "successBtn", [] { ui::ProgressHUD::showSuccess("保存成功", ui::ProgressHUDMaskType::Dark); }},
      {"忙碌遮罩", "busyBtn",
       [] {
         ui::ProgressHUD::showBusy("加载中...", ui::ProgressHUDMaskType::Dark);
         // The busy mask is taken down two seconds later by a delayed call on the main loop; the
         // GIF indicator below works the same way.
         fnd::dispatchAfter(2.0, [] { ui::ProgressHUD::dismiss(); });
       }},
      {"加载动画", "gifBtn",
       [] {
         ui::GifIndicator::show();
         fnd::dispatchAfter(2.0, [] { ui::GifIndicator::dismiss(); });
       }},
      {"轻提示", "toastBtn", [] { headsUp("至少达标三次才可以参加哦～"); }},
      {"网络活动", "networkBtn",
       [] {
         auto& n = ui::NetworkActivityIndicator::shared();
         n.setEnabled(true);
         // Each tap flips the indicator's activity count between 0 and 1, turning the spinner on
         // or off.
         n.setActivityCount(n.activityCount() > 0 ? 0 : 1);
       }},
      {"横幅通知", "bannerBtn", [] { showBanner("该喝水啦，记得打卡哦"); }},
  };
  for (std::size_t i = 0; i < demos.size(); ++i) {
    // Two columns with 20-point margins and a 10-point gap: with w = 375, bw = 162.5. Button 3
    // goes to column 1, row 1, at x 192.5, y 344. The six buttons end at y 430, above the list at
    // 448.
    double bw = (w - 50) / 2;
    Rect frame{20 + double(i % 2) * (bw + 10), 296 + double(i / 2) * 48, bw, 38};
    auto b = makeButton(frame, demos[i].title, demos[i].id, false);
    // Copied into the closure, because the demos vector is gone once viewDidLoad returns.
    auto action = demos[i].action;
    b->addAction([action](ui::Control&) { action(); }, ui::ControlEvents::TouchUpInside);
    root->addSubview(b);
  }

  // A short list of habits.
  struct Row {
    const char* icon;
    const char* title;
    const char* detail;
  };
  const Row rows[] = {{"ic_home_mission_select", "早睡早起", "已坚持 12 天"},
                      {"ic_find_selected", "多喝水", "今日 5/8 杯"},
                      {"ic_home_my_select", "每天运动", "今日 3200 步"}};
  // Three rows, 44 points each. Titles start at x 52; details are right-aligned and end 16 points
  // from the right edge.
  auto list = std::make_shared<ui::View>(Rect{0, 448, w, 3 * 44});
  list->setBackgroundColor(Color::white());
  list->setIdentifier("habitList");
  for (int i = 0; i < 3; ++i) {
    double y = i * 44.0;
    auto icon = std::make_shared<ui::ImageView>(ui::Image::named(rows[i].icon));
    icon->setFrame({16, y + 10, 24, 24});
    list->addSubview(icon);
    list->addSubview(makeLabel({52, y, 160, 44}, rows[i].title, ui::Font::system(15), kText));
    list->addSubview(makeLabel({w - 176, y, 160, 44}, rows[i].detail, ui::Font::system(13), kGrey, ui::TextAlignment::Right));
    if (i < 2) {
      // A half-point separator on the last half point of each of the first two rows, starting at x
      // 52 so it lines up with the titles.
      auto line = std::make_shared<ui::View>(Rect{52, y + 43.5, w - 52, 0.5});
      line->setBackgroundColor(Color::hex(0xe5e5e5));
      list->addSubview(line);
    }
  }
  root->addSubview(list);

  // Centred, 103×33, drawn only by its background image, with no title.
  auto experience = std::make_shared<ui::Button>(Rect{(w - 103) / 2, 604, 103, 33});
  experience->setBackgroundImage(ui::Image::named("but"));
  experience->setIdentifier("experienceBtn");
  experience->addAction([](ui::Control&) { ui::ProgressHUD::showInfo("欢迎使用 Bexo", ui::ProgressHUDMaskType::Dark); },
                        ui::ControlEvents::TouchUpInside);
  root->addSubview(experience);
}

void showDemoScreen(AppContext&) {
  auto window = std::make_shared<ui::Window>();
  window->setBackgroundColor(Color::white());
  window->setRootViewController(std::make_shared<DemoViewController>());
  // Makes this window the key window, which is the one headsUp finds for its HUD.
  window->makeKeyAndVisible();
}

}  // namespace host
