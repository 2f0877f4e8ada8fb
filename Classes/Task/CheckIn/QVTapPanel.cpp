/*
 * Builds the circle and PK corner buttons and a day strip at y 250, wires the buttons to the
 * panel's actions, and adds them after the caller's views.
 */
#include "Task/CheckIn/QVTapPanel.h"

#include "Task/CheckIn/QVCheckInPanelParts.h"

std::shared_ptr<ui::CollectionView> QVTapPanel::addWithCornerButtons(
    const std::vector<std::shared_ptr<ui::View>>& views) {
  auto circle = QVCheckInPanelParts::cornerButton(false, "ic_taskdetails_circle", "jumpToHealthCircle");
  auto strip = QVCheckInPanelParts::dayStrip(250, "bottomCollectionview");
  auto pk = QVCheckInPanelParts::cornerButton(true, "ic_taskdetails_pk", "startPKBtn");
  // Touch-up on each button calls the member that opens the health circle or the PK.
  circle->addTarget(this, &QVTapPanel::jumpToHealthCircle, ui::ControlEvents::TouchUpInside);
  pk->addTarget(this, &QVTapPanel::startPKBtn, ui::ControlEvents::TouchUpInside);
  for (const auto& view : views) addSubview(view);
  // They are added in the order circle, strip, PK, after all the caller's views.
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>{circle, strip, pk}) addSubview(view);
  return strip;
}
