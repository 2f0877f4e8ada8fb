/*
 * Runs the PK arena for whichever class mixes QVPkHost in. Opening puts a dimming cover and a new
 * card on the key window and asks for the day's quota. Enter asks for the opponent list. A card
 * tap plays that opponent on the spot, reports the result and asks for a new list. Every reply
 * reaches the host through a weak reference, so a host that is gone by then is left alone.
 * lefttimes_ is the local attempt count: the quota sets it, each pick lowers it and a refused
 * report raises it again. A failed load lays a retry offer over the stage it blocks, and the next
 * successful load clears it.
 */
#include "Task/PK/QVPkHost.h"

#include <string>

#include "Core/QVAccount.h"
#include "Core/QVOwnAvatar.h"
#include "Core/QVHTTPSessionManager.h"
#include "Core/QVListReply.h"
#include "Core/QVLoadFailure.h"
#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "foundation/Mapper.h"
#include "Core/TextHUDQV.h"
#include "foundation/UserDefaults.h"
#include "foundation/Weakly.h"
#include "net/Config.h"
#include "net/HTTPTask.h"
#include "net/ImageLoader.h"
#include "ui/Application.h"
#include "ui/AttributedString.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"
#include "widgets/GifIndicator.h"
#include "widgets/ProgressHUD.h"

namespace {

constexpr const char* kNetworkFailure = "网络不给力";
constexpr const char* kPlaceholder = "ic_circle_default avatar";

// Uses the server's own message when the reply carries one, otherwise the fixed network-failure
// text.
void showError(const fnd::Json& reply, ui::ProgressHUDMaskType mask) {
  std::string text = QVReplyStatus::message(reply);
  ui::ProgressHUD::showError(text.empty() ? kNetworkFailure : text, mask);
}

// A refused quota or list reply: the server's word over the mask, nothing changed. After a
// forced logout the client has already spoken.
bool refusedWithMask(const fnd::Json& reply) {
  // Returns false only on success, so the caller goes on to read the reply; on a forced logout it
  // shows nothing here.
  if (QVReplyStatus::succeeded(reply)) return false;
  if (!QVReplyStatus::isForcedLogout(reply)) showError(reply, ui::ProgressHUDMaskType::Black);
  return true;
}

// A transport failure: the spinner stops and the fixed text shows over a black mask, whether or
// not the host still exists.
void failedWithMask() {
  ui::GifIndicator::dismiss();
  ui::ProgressHUD::showError(kNetworkFailure, ui::ProgressHUDMaskType::Black);
}

// Outlets are weak; a view that is already gone is skipped without effect.
template <class V>
void setHidden(const std::weak_ptr<V>& view, bool hidden) {
  if (auto v = view.lock()) v->setHidden(hidden);
}

void setText(const std::weak_ptr<ui::Label>& label, const std::string& text) {
  if (auto l = label.lock()) l->setText(text);
}

// The label's text with its number characters set apart; the rest keeps the label's own look.
void setValueText(const std::weak_ptr<ui::Label>& weakLabel, const QVPkValueText& value, ui::Color numberColor) {
  auto label = weakLabel.lock();
  if (!label) return;
  // The base attributes come from the label's own font and colour, so only the marked range
  // changes look.
  ui::AttributedString text(value.text, {.font = label->font(), .color = label->textColor()});
  // The range is in UTF-16 units; for "800" with an empty prefix, start is 0 and length is 3.
  text.addAttributes({value.start, value.length}, {.font = ui::Font::system(18), .color = numberColor});
  label->setAttributedText(std::move(text));
}

void loadAvatar(const std::weak_ptr<ui::ImageView>& weakView, const std::string& portrait) {
  // The URL is the image host, then the portrait path, then "!portrait"; the placeholder shows
  // until the load ends.
  if (auto view = weakView.lock())
    net::setImageWithURL(view, net::imageHost() + portrait + "!portrait", ui::Image::named(kPlaceholder));
}

// A user without a nickname goes by the name the app gives one everywhere.
std::string shownName(const std::string& name) { return name.empty() ? "未完善" : name; }

// Tries the stored "user_name" first, then the sandbox account's user_name, then falls back to
// shownName's default.
std::string myName() {
  std::string name = fnd::UserDefaults::standard().stringForKey("user_name").value_or("");
  if (name.empty()) {
    if (auto account = QVAccount::accountFromSandBox()) name = account->user_name;
  }
  return shownName(name);
}

void showMyAvatar(const std::weak_ptr<ui::ImageView>& weakView) {
  // A picture kept in memory is shown directly; any pending URL load on the view is cancelled
  // first so it cannot replace this picture later.
  if (auto kept = QVOwnAvatar::picture()) {
    if (auto view = weakView.lock()) {
      net::cancelImageLoad(view.get());
      view->setImage(kept);
    }
    return;
  }
  loadAvatar(weakView, QVOwnAvatar::portrait());
}

}  // namespace

QVPkHost::~QVPkHost() = default;

// QVPkHost is not itself a Responder, so it cross-casts to one to reach weak_from_this and then
// casts back. The result is empty when the host is not a Responder or is not held by a shared_ptr,
// and then delegate calls and reply callbacks do nothing.
std::weak_ptr<QVPkHost> QVPkHost::weakHost() {
  auto* responder = dynamic_cast<ui::Responder*>(this);
  if (!responder) return {};
  return std::dynamic_pointer_cast<QVPkHost>(responder->weak_from_this().lock());
}

// ---- Opening ----

void QVPkHost::pkOpen() {
  // The rules are read once per opening; a refusal only shows its text: no cover, no card, no
  // request.
  const QVPkRules rules = pkRules();
  if (!rules.refusal.empty()) return TextHUDQV::showText(rules.refusal);

  const ui::Size screen = ui::Application::screenBounds().size;
  const double W = screen.width, H = screen.height;
  // The cover fills the screen with black at 60% opacity.
  auto cover = std::make_shared<ui::View>(ui::Rect{0, 0, W, H});
  cover->setBackgroundColor(ui::Color::black().withAlpha(0.6f));
  pkCover() = cover;

  auto card = QVPkBgView::CreatpkBgView();
  // Replacing pkBgView_ means replies to requests sent earlier now write into this new card.
  pkBgView_ = card;
  card->delegate = weakHost();
  if (rules.title) setText(card->pkTaskLabel, *rules.title);
  // On a 375×667 screen the card sits at x 54.375, y 123.395, with width 266.25 and height 400.2.
  card->setFrame({0.145 * W, 0.185 * H, 0.71 * W, 0.6 * H});
  cover->addSubview(card);
  // Without a key window the cover and card are held but not shown, and the quota is still
  // requested.
  if (ui::Window* window = ui::Application::shared().keyWindow()) window->addSubview(cover);

  pkRequestQuota();
}

void QVPkHost::pkRequestQuota() {
  ui::GifIndicator::show();
  auto weak = weakHost();
  QVHTTPSessionManager::GETWithPath(
      kQuotaPath, {{"task_id", pkRules().taskId}, {"token", QVAccount::currentToken()}}, true, true, true,
      [weak](const net::TaskPtr&, const fnd::Json& reply) {
        // The spinner is dismissed even when the host no longer exists.
        ui::GifIndicator::dismiss();
        if (auto self = weak.lock()) self->applyQuota(reply);
      },
      [weak](const net::TaskPtr&, const net::Error&) {
        failedWithMask();
        if (auto self = weak.lock()) self->quotaFailed(kNetworkFailure);
      });
}

// Without the quota the card would show blank counts over an enter button that may lead nowhere:
// its first face says the load failed and asks again on a tap.
void QVPkHost::quotaFailed(const std::string& said) {
  // An empty message or a missing card gives no retry offer.
  if (said.empty() || !pkBgView_) return;
  auto face = pkBgView_->firestView.lock();
  if (!face) return;
  auto weak = weakHost();
  // The retry action holds the host weakly; a tap calls pkRequestQuota again, which shows the
  // spinner anew.
  QVLoadFailure::offerRetryOver(*face, face->bounds(), said, fnd::weakly(weak, [](const auto& self) {
    self->pkRequestQuota();
  }));
}

void QVPkHost::applyQuota(const fnd::Json& reply) {
  // On a refusal the server's text has already been shown over the mask; the retry offer repeats
  // it, or the fixed text if it has none. A forced logout adds nothing.
  if (refusedWithMask(reply)) {
    if (!QVReplyStatus::isForcedLogout(reply)) quotaFailed(QVLoadFailure::said(&reply, kNetworkFailure));
    return;
  }
  // A success without a result object is handled like a network failure.
  const fnd::Json* result = QVListReply::object(reply);
  if (!result) {
    ui::ProgressHUD::showError(kNetworkFailure, ui::ProgressHUDMaskType::Black);
    return quotaFailed(kNetworkFailure);
  }
  // Clears an offer left by an earlier failed load.
  if (pkBgView_)
    if (auto face = pkBgView_->firestView.lock()) QVLoadFailure::clearRetryOver(*face);
  const auto quota = fnd::map<QVPkQuota>(*result);
  // An absent count shows as an empty label.
  auto number = [](const std::optional<int64_t>& value) { return value ? std::to_string(*value) : ""; };
  // An absent "left" counts as 0. Example: left 3 enables enter in the accent colour; no "left"
  // key shows "" and disables enter in the inactive colour. The count is set even when no card
  // exists.
  lefttimes_ = int(quota.left.value_or(0));
  if (!pkBgView_) return;
  setText(pkBgView_->everydayLabel, number(quota.limit));
  setText(pkBgView_->remainderLabel, number(quota.left));
  if (auto enter = pkBgView_->enterbtn.lock()) {
    enter->setEnabled(lefttimes_ > 0);
    enter->setBackgroundColor(lefttimes_ > 0 ? QVPalette::kAccent : QVPalette::kInactive);
    enter->layoutIfNeeded();
  }
}

// ---- Entering ----

void QVPkHost::qvpkBgView(QVPkBgView& view, QVPkEnterBtn, ui::Button*) {
  // The stages switch before the list arrives; the picker plays whatever list is already held.
  setHidden(view.firestView, true);
  setHidden(view.secondView, false);
  pkRequestUsers();
}

void QVPkHost::pkRequestUsers() {
  const QVPkRules rules = pkRules();
  // task_data is sent only when the rules supply it.
  fnd::Json parameters = {{"task_id", rules.taskId}, {"token", QVAccount::currentToken()}};
  if (rules.taskData) parameters["task_data"] = *rules.taskData;
  ui::GifIndicator::show();
  auto weak = weakHost();
  QVHTTPSessionManager::GETWithPath(
      kUsersPath, parameters, true, true, true,
      [weak](const net::TaskPtr&, const fnd::Json& reply) {
        ui::GifIndicator::dismiss();
        if (auto self = weak.lock()) self->applyUsers(reply);
      },
      [weak](const net::TaskPtr&, const net::Error&) {
        failedWithMask();
        if (auto self = weak.lock()) self->usersFailed(kNetworkFailure);
      });
}

void QVPkHost::applyUsers(const fnd::Json& reply) {
  if (refusedWithMask(reply)) {
    if (!QVReplyStatus::isForcedLogout(reply)) usersFailed(QVLoadFailure::said(&reply, kNetworkFailure));
    return;
  }
  const fnd::Json* rows = QVListReply::rows(reply);
  if (!rows) {
    ui::ProgressHUD::showError(kNetworkFailure, ui::ProgressHUDMaskType::Black);
    return usersFailed(kNetworkFailure);
  }
  // A successful list replaces the old one; refused or failed replies keep it.
  pkUserArray_ = pkOpponentsFrom(*rows);
  if (pkBgView_)
    if (auto picker = pkBgView_->secondView.lock()) QVLoadFailure::clearRetryOver(*picker);
}

// Face-down cards with no opponents behind them would take a tap and do nothing: while no list
// has come, the picker says so in their place and asks again on a tap. A list held from before
// still plays.
void QVPkHost::usersFailed(const std::string& said) {
  // A list already held means no offer: the older list keeps playing.
  if (pkUserArray_ || !pkBgView_) return;
  auto picker = pkBgView_->secondView.lock();
  if (!picker) return;
  auto weak = weakHost();
  QVLoadFailure::offerRetryOver(*picker, picker->bounds(), said, fnd::weakly(weak, [](const auto& self) {
    self->pkRequestUsers();
  }));
}

// ---- Picking ----

void QVPkHost::qvpkBgView(QVPkBgView& view, QVPkPickerBtn, ui::Button* card) {
  // With no attempts counted here the tap is ignored.
  if (!card || lefttimes_ <= 0) return;
  std::size_t index = 0;
  while (index < 4 && QVPkBgView::kCardTags[index] != card->tag()) ++index;
  // An unknown tag, a list shorter than the index, or an empty (non-dictionary) entry ignores the
  // tap.
  if (index == 4 || !pkUserArray_ || pkUserArray_->size() <= index || !(*pkUserArray_)[index]) return;
  const QVPkOpponent opponent = *(*pkUserArray_)[index];  // this pick plays the list held now
  const QVPkRules rules = pkRules();
  auto keep = view.sharedAs<QVPkBgView>();  // the list request below must not end this card

  // Each pick asks for a fresh list, which replaces the cards' opponents when it arrives.
  pkRequestUsers();

  // The attempt is spent locally before the server answers; sendReport may give it back.
  --lefttimes_;
  // Going from 1 to 0 hides the once-more button, shows the out-of-attempts label and writes "0".
  if (lefttimes_ < 1) {
    setHidden(view.onceBtn, true);
    setHidden(view.outOfLabel, false);
    setText(view.remainderLabel, "0");
  } else {
    setText(view.remainderLabel, std::to_string(lefttimes_));
  }

  setValueText(view.myStepsLabel, rules.myText, QVPalette::kAccent);
  setText(view.myNameLabel, myName());
  showMyAvatar(view.myiconView);

  setText(view.otherNameLabel, shownName(opponent.name));
  // Without otherText the opponent's value label keeps whatever text it had before.
  if (rules.otherText) setValueText(view.otherStepsLabel, rules.otherText(opponent.data), QVPalette::kTextHint);
  loadAvatar(view.othericonView, opponent.portrait);

  // The opponent's data goes through fnd::intValue; a tie counts as a win, so myValue 5 against
  // "5" shows my hat and the win message.
  const bool win = rules.myValue >= fnd::intValue(fnd::Json(opponent.data));
  setHidden(view.mywinHatView, !win);
  setHidden(view.wintipView, !win);
  setHidden(view.otherwinHatView, win);
  setHidden(view.losetipView, win);
  // The result shows without waiting for the report's reply.
  sendReport(opponent.uid, win);

  setHidden(view.secondView, true);
  setHidden(view.thirdView, false);
}

// uid is sent back exactly as received; is_win is "1" or "0".
void QVPkHost::sendReport(const fnd::Json& uid, bool win) {
  auto weak = weakHost();
  QVHTTPSessionManager::POSTWithPath(
      kReportPath,
      {{"task_id", pkRules().taskId}, {"token", QVAccount::currentToken()}, {"pk_user", uid},
       {"is_win", win ? "1" : "0"}},
      true, true, true,
      [weak](const net::TaskPtr&, const fnd::Json& reply) {
        // A success, or a forced logout that the client already handles, needs nothing here.
        if (QVReplyStatus::succeeded(reply) || QVReplyStatus::isForcedLogout(reply)) return;
        // A refused PK gives its attempt back from the next pick on; the result shown stays.
        if (QVReplyStatus::status(reply) == kStatusRefused) {
          // Only the counter changes; the remainder label and the enter button stay as they are.
          if (auto self = weak.lock()) ++self->lefttimes_;
        }
        // Other refusals show without a mask, so the result card stays usable.
        showError(reply, ui::ProgressHUDMaskType::None);
      },
      [](const net::TaskPtr&, const net::Error&) {
        // A transport failure leaves the attempt spent.
        ui::ProgressHUD::showError(kNetworkFailure, ui::ProgressHUDMaskType::None);
      });
}
