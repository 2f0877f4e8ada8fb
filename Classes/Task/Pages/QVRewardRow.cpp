/*
 * Drives one reward row. show paints the label, button and stamp from a Row and the day's record.
 * claim sends the coin request through the gate; on success it shows the cover, reports the added
 * coins and spends the button. The outlets are held weakly, so views the page has dropped are
 * skipped. The cover is the one view the row holds strongly: each showCover replaces it, and the
 * destructor removes it.
 */
#include "Task/Pages/QVRewardRow.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "Core/QVAccount.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "Task/Pages/QVRewardRecord.h"
#include "Task/Pages/QVTaskOverlay.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"
#include "widgets/ProgressHUD.h"

namespace {

// How long the cover stays up when no tap takes it away first.
constexpr double kCoverSeconds = 2;
// Reply status for coins already taken. It is handled as spent, not as a failure.
constexpr int kStatusCoinsTaken = 450206;

}  // namespace

QVRewardRow::QVRewardRow(Cover cover) : coverTexts_(std::move(cover)) {}

// Takes the cover off with the row, so an open cover never outlives the row that made it.
QVRewardRow::~QVRewardRow() { removeCover(); }

void QVRewardRow::setOutlets(std::weak_ptr<ui::Label> label, std::weak_ptr<ui::Button> button,
                             std::weak_ptr<ui::ImageView> stamp) {
  label_ = std::move(label);
  button_ = std::move(button);
  stamp_ = std::move(stamp);
}

void QVRewardRow::show(const std::optional<QVRewardRecord>& record, const Row& row) {
  auto label = label_.lock();
  auto button = button_.lock();
  auto stamp = stamp_.lock();
  if (label) {
    label->setTextColor(QVPalette::kTextPrimary);
    label->setText(row.text);
    if (row.met)
      label->setEnabled(true);
    else
      label->setFont(ui::Font::system(16));
  }
  if (button) {
    if (row.title) button->setTitle(*row.title);
    button->setBackgroundColor(row.met ? QVPalette::kGold : QVPalette::kInactive);
    button->setEnabled(row.met);
  }
  if (stamp) stamp->setHidden(!row.met);
  // Runs after the Row's styling, so a collected record overrides a met row's gold, enabled
  // button.
  if (record && record->collected()) spend();
}

void QVRewardRow::hideStamp() {
  if (auto stamp = stamp_.lock()) stamp->setHidden(true);
}

// A spent reward button: disabled, grey, "已领取".
void QVRewardRow::spend() {
  if (auto shown = button_.lock()) {
    shown->setEnabled(false);
    shown->setTitle("已领取");
    shown->setBackgroundColor(QVPalette::kInactive);
  }
}

void QVRewardRow::claim(ui::ViewController& page, int taskID, const QVRewardRecord& record, const std::string& coins,
                        std::function<void(int added)> added) {
  // An empty pass means a claim is already under way. The pass is copied into both callbacks,
  // which keeps it alive until one of them has run.
  auto pass = gate_.enter();
  if (!pass) return;
  fnd::Json params = {{"task_id", std::to_string(taskID)},
                      {"target_id", record.targetID},
                      {"token", QVAccount::currentToken()}};
  QVHTTPSessionManager::GETWithPath(
      "/rest/3.0/task/coin/", params, true, true, true,
      [pass, self = QVTaskOverlay::heldBy(page, this), coins, added = std::move(added)](const net::TaskPtr&,
                                                                                        const fnd::Json& reply) {
        // Already taken: the server's message is shown and the button is spent, but no cover
        // appears and `added` is not called.
        if (QVReplyStatus::status(reply) == kStatusCoinsTaken) {
          QVReplyStatus::showInfo(reply);
          if (auto row = self.lock()) row->spend();
          return;
        }
        if (!QVReplyStatus::succeeded(reply)) return QVReplyStatus::showInfo(reply, "网络不给力");
        // self is locked before every use, so a row whose page has gone is left untouched.
        auto row = self.lock();
        if (!row) return;
        // The order is cover, then the callback, then the spent button. The count passed to
        // `added` is the reply's "cn" read as a whole number, not the `coins` text shown on the
        // cover.
        row->showCover(coins);
        added(int(fnd::intValue(fnd::Json(fnd::map<QVRewardRecord>(QVReplyStatus::result(reply)).coins))));
        row->spend();
      },
      [pass](const net::TaskPtr&, const net::Error&) { ui::ProgressHUD::showError("网络不给力", ui::ProgressHUDMaskType::Dark); });
}

void QVRewardRow::showCover(const std::string& coins) {
  removeCover();
  const ui::Size screen = ui::Application::screenSize();
  const double W = screen.width, H = screen.height;
  // The identifier from Cover tags this full-screen view, so one page's cover can be told from
  // another's.
  cover_ = ui::Nib::outlet(std::make_shared<ui::View>(ui::Rect{0, 0, W, H}), coverTexts_.identifier);
  cover_->setBackgroundColor(ui::Color::black().withAlpha(0.6f));

  const double width = 260, height = 223;
  // Centred and lifted 64 points. On a 375×667 screen the picture sits at x 57.5, y 158.
  auto picture = std::make_shared<ui::ImageView>(ui::Rect{(W - width) / 2, (H - height) / 2 - 64, width, height});
  picture->setImage(ui::Image::named("ic_popup "));
  // Placed inside the picture: x 40, y 168, 190 wide, over the lower part of the popup image.
  auto words = std::make_shared<ui::Label>(ui::Rect{40, height - 55, width - 70, 40});
  words->setFont(ui::Font::system(coverTexts_.fontSize));
  words->setTextColor(ui::Color::white());
  words->setTextAlignment(ui::TextAlignment::Center);
  words->setText(coverTexts_.prefix + coins + "金币");
  picture->addSubview(words);
  cover_->addSubview(picture);

  QVTaskOverlay::tapTakesAway(cover_);
  QVTaskOverlay::add(cover_);
  // Only this cover goes; neither it nor its page is kept for it.
  std::weak_ptr<ui::View> shown = cover_;
  fnd::dispatchAfter(kCoverSeconds, fnd::weakly(shown, &ui::View::removeFromSuperview));
}

// cover_ is null before the first claim succeeds; it is passed to QVTaskOverlay::remove as it is.
void QVRewardRow::removeCover() { QVTaskOverlay::remove(cover_); }
