#pragma once
// Whether a person can see a view. Work that only changes what a view shows (a carousel turning
// by itself, a decoration's animation) waits while canBeSeen() does not hold: off the screen,
// clipped away inside a list, or with the host's window minimised.
#include <optional>

#include "ui/Geometry.h"

namespace ui {

class View;

// Shown itself: not hidden, alpha at least 0.01.
bool isShown(const View& view);
// The bounds' box in screen points, through every transform on the way.
Rect screenRect(const View& view);
// The part of the view on the screen, in screen points: it and its ancestors shown, in a visible
// window, inside every clipping ancestor and the screen; none when nothing of it shows.
std::optional<Rect> visibleScreenRect(const View& view);

// Whether the host shows the screen at all: false while its window is minimised or hidden.
bool isScreenShown();
void setScreenShown(bool shown);

inline bool canBeSeen(const View& view) { return isScreenShown() && visibleScreenRect(view).has_value(); }

}  // namespace ui
