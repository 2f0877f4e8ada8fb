/*
 * Reports load failures and installs the tap-to-retry view. said picks the text from the reply's
 * status. show displays that text in the progress HUD: as info for a server refusal, as an error
 * otherwise. makeView builds the view. offer, offerRetryOver and the clear and lookup functions
 * place, find and remove it, recognising it by kViewIdentifier. A tap disables the view before
 * running the retry and removes it on a later main-loop turn.
 */
#include "Core/QVLoadFailure.h"

#include "Core/QVPalette.h"
#include "Core/QVReplyStatus.h"
#include "foundation/RunLoop.h"
#include "ui/GestureRecognizer.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "widgets/ProgressHUD.h"

#include <algorithm>

namespace QVLoadFailure {

std::string said(const fnd::Json* reply, std::string_view networkText) {
  // A reply counts as a refusal only when it carries a status that is not success. A successful
  // reply that lacked the data falls through to networkText.
  if (reply && QVReplyStatus::status(*reply) && !QVReplyStatus::succeeded(*reply)) {
    // The empty text makes show() display nothing and makes the retry view show only the retry
    // words.
    if (QVReplyStatus::isForcedLogout(*reply)) return {};
    std::string text = QVReplyStatus::message(*reply);
    return text.empty() ? std::string(networkText) : text;
  }
  return std::string(networkText);
}

std::string show(const fnd::Json* reply, std::string_view networkText) {
  std::string text = said(reply, networkText);
  // An empty text (forced logout) shows nothing.
  if (text.empty()) return text;
  if (reply && QVReplyStatus::status(*reply) && !QVReplyStatus::succeeded(*reply))
    ui::ProgressHUD::showInfo(text, ui::ProgressHUDMaskType::Dark);
  else
    ui::ProgressHUD::showError(text, ui::ProgressHUDMaskType::Dark);
  return text;
}

std::shared_ptr<ui::View> makeView(const ui::Rect& frame, std::string_view text, std::function<void()> retry) {
  const double width = frame.width(), height = frame.height();
  auto view = std::make_shared<ui::View>(frame);
  view->setIdentifier(kViewIdentifier);
  view->setUserInteractionEnabled(true);
  // Puts the text 100 points down, or higher on a short view. A 150-tall view puts it at 45 and
  // the retry words at 77.
  const double top = std::min(100.0, height / 2 - 30);
  auto line = [&](std::string_view words, double y, ui::Color colour) {
    auto l = std::make_shared<ui::Label>(ui::Rect{15, y, width - 30, 24});
    l->setText(std::string(words));
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setTextColor(colour);
    l->setFont(ui::Font::system(16));
    view->addSubview(l);
  };
  if (!text.empty()) line(text, top, QVPalette::kTextHint);
  line(kRetryText, top + 32, QVPalette::kAccent);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addAction([retry = std::move(retry)](ui::GestureRecognizer&) {
    if (retry) retry();
  });
  view->addGestureRecognizer(tap);
  return view;
}

namespace {

enum class Place { Footer, Header };

void put(ui::TableView& table, Place place, std::shared_ptr<ui::View> view) {
  if (place == Place::Footer)
    table.setTableFooterView(std::move(view));
  else
    table.setTableHeaderView(std::move(view));
}

const std::shared_ptr<ui::View>& at(const ui::TableView& table, Place place) {
  return place == Place::Footer ? table.tableFooterView() : table.tableHeaderView();
}

void offer(ui::TableView& table, Place place, double height, std::string_view text, std::function<void()> retry) {
  // The retry closure is stored inside the view the table holds, so it keeps only weak references
  // to the table and the view.
  std::weak_ptr<ui::TableView> weakTable = std::static_pointer_cast<ui::TableView>(table.shared());
  // The closure needs the view it lives in, which exists only after makeView returns, so it gets a
  // shared slot that is filled in below.
  auto weakView = std::make_shared<std::weak_ptr<ui::View>>();
  auto view = makeView({0, 0, table.bounds().width(), height}, text,
                       [weakTable, weakView, place, retry = std::move(retry)] {
                         auto t = weakTable.lock();
                         auto self = weakView->lock();
                         // Also ignores a tap on a view that has since been replaced in that
                         // place.
                         if (!t || !self || at(*t, place) != self) return;  // already tapped
                         // The view is taken away after its own gesture has finished.
                         fnd::dispatchMain([weakTable, weakView, place] {
                           auto table = weakTable.lock();
                           if (table && at(*table, place) == weakView->lock())
                             put(*table, place, place == Place::Footer ? std::make_shared<ui::View>() : nullptr);
                         });
                         // Disabled before retry runs, so a retry that calls offerRetry again
                         // finds this view inert.
                         self->setUserInteractionEnabled(false);
                         if (retry) retry();
                       });
  *weakView = view;
  put(table, place, view);
}

}  // namespace

ui::View* retryViewOver(const ui::View& host) {
  for (const auto& sub : host.subviews())
    if (sub->identifier() == kViewIdentifier) return sub.get();
  return nullptr;
}

void clearRetryOver(ui::View& host) {
  if (ui::View* view = retryViewOver(host)) view->removeFromSuperview();
}

void offerRetryOver(ui::View& host, const ui::Rect& frame, std::string_view text, std::function<void()> retry) {
  // Removing any earlier view first leaves at most one retry view over the host.
  clearRetryOver(host);
  std::weak_ptr<ui::View> weakHost = host.shared();
  auto weakView = std::make_shared<std::weak_ptr<ui::View>>();
  auto view = makeView(frame, text, [weakHost, weakView, retry = std::move(retry)] {
    auto self = weakView->lock();
    auto owner = weakHost.lock();
    // Ignores taps once the view is disabled or no longer on its host.
    if (!self || !owner || self->superview() != owner.get() || !self->isUserInteractionEnabled()) return;
    // Taken away after its own gesture has finished.
    fnd::dispatchMain([weakView] {
      if (auto v = weakView->lock()) v->removeFromSuperview();
    });
    self->setUserInteractionEnabled(false);
    if (retry) retry();
  });
  view->setBackgroundColor(ui::Color::white());
  *weakView = view;
  host.addSubview(view);
}

void offerRetry(ui::TableView& table, std::string_view text, std::function<void()> retry) {
  const double headerHeight = table.tableHeaderView() ? table.tableHeaderView()->frame().height() : 0;
  // For example, a 600-tall table under a 200-tall header gets a 400-tall footer. A shorter space
  // still gets 120.
  offer(table, Place::Footer, std::max(120.0, table.bounds().height() - headerHeight), text, std::move(retry));
}

void offerRetryAbove(ui::TableView& table, std::string_view text, std::function<void()> retry) {
  offer(table, Place::Header, kAboveHeight, text, std::move(retry));
}

void clearRetryAbove(ui::TableView& table) {
  const auto& header = table.tableHeaderView();
  // Only a retry view is cleared; any other header stays.
  if (header && header->identifier() == kViewIdentifier) table.setTableHeaderView(nullptr);
}

void clearRetry(ui::TableView& table) {
  const auto& footer = table.tableFooterView();
  // An empty view is put in, not null, matching what a tapped footer becomes.
  if (footer && footer->identifier() == kViewIdentifier) table.setTableFooterView(std::make_shared<ui::View>());
}

ui::View* retryView(const ui::TableView& table) {
  // The footer is checked first, so it wins when both hold a retry view.
  for (Place place : {Place::Footer, Place::Header}) {
    const auto& view = at(table, place);
    if (view && view->identifier() == kViewIdentifier) return view.get();
  }
  return nullptr;
}

}  // namespace QVLoadFailure
