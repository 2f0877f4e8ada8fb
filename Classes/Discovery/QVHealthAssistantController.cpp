/*
 * Sets up the shared notice-list controller for health-assistant notices and fills each card with
 * one notice. Requesting, paging and opening links happen in the base class; this file sets the
 * row height, sends a tap to the base's openLinkAt and hands each notice to its card.
 */
#include "Discovery/QVHealthAssistantController.h"

#include "Core/QVIntegralMessageList.h"
#include "Discovery/QVHealthAssistantCell.h"

QVHealthAssistantController::QVHealthAssistantController(ui::TableViewStyle style)
    : QVNoticeListController(style,
                             {"健康小助手", QVNoticeType::healthAssistant, "QVHealthAssistantCell", kCellIdentifier},
                             Layout::SectionEach) {}

void QVHealthAssistantController::viewDidLoad() {
  // The fixed card height is set before the base class runs its own view setup.
  tableView()->setRowHeight(QVHealthAssistantCell::kHeight);
  QVNoticeListController::viewDidLoad();
}

void QVHealthAssistantController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& ip) { openLinkAt(ip); }

void QVHealthAssistantController::fillCell(ui::TableViewCell& cell, std::shared_ptr<QVIntegralMessageList> notice) {
  // A cell of any other type is left as it was dequeued. The notice's shared pointer is moved into
  // the card's model.
  if (auto card = dynamic_cast<QVHealthAssistantCell*>(&cell)) card->setHealthAssistantModel(std::move(notice));
}
