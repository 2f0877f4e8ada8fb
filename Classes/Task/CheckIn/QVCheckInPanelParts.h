#pragma once
// Pieces the tap panels' interface files are made of: the same ring, tap target, done view,
// circle and PK buttons and day strip in the same places, so the panels look alike.
#include <memory>
#include <string>

#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace QVCheckInPanelParts {

inline constexpr double kWidth = 375;
inline constexpr double kHeight = 378;
// The ring and the two views over it.
inline constexpr ui::Rect kRing{112.5, 12, 150, 150};

std::shared_ptr<ui::Label> label(const ui::Rect& frame, double fontSize, ui::Color colour, std::string outlet,
                                 std::string text = {});
std::shared_ptr<ui::ImageView> ring(std::string outlet, const std::string& image);
// The tap target with its prompt (`prompt` empty: none).
std::shared_ptr<ui::View> tapTarget(const std::string& prompt);
// The done view, hidden, saying "今日已打卡".
std::shared_ptr<ui::View> doneView();
// A 44 × 44 picture button at the panel's left or right top corner.
std::shared_ptr<ui::Button> cornerButton(bool right, const std::string& image, std::string identifier);
// The horizontal day strip of 40 × 90 items at `y`.
std::shared_ptr<ui::CollectionView> dayStrip(double y, std::string outlet);

}  // namespace QVCheckInPanelParts
