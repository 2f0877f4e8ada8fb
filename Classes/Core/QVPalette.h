#pragma once
// The app's colour roles: colours that keep one meaning across the app. A colour of one
// screen (or of one family of screens) is named by its meaning in that screen's own file (or a
// `...Colors.h` beside the family), not here. UIColorExtension::getColor stays for colours that
// arrive as hex text in data. Where one value serves two roles each role has its own name, so
// either can change alone.
//
//   label->setTextColor(QVPalette::kTextPrimary);
#include "ui/Color.h"

namespace QVPalette {

using ui::Color;

// The brand purple and its shades.
inline constexpr Color kAccent = Color::hex(0x7c59c4);         // buttons, links in the app's voice, highlighted figures
inline constexpr Color kAccentPressed = Color::hex(0x603da8);  // an accent button once tapped
inline constexpr Color kAccentLight = Color::hex(0x8d6fd0);    // a band of the accent behind white text

// Text.
inline constexpr Color kTextPrimary = Color::hex(0x333333);    // titles and body text
inline constexpr Color kTextSecondary = Color::hex(0x666666);  // captions and secondary buttons
inline constexpr Color kTextHint = Color::hex(0x999999);       // hints, times, done states
inline constexpr Color kTextOnFill = Color::hex(0xffffff);     // text on a coloured button or badge
inline constexpr Color kPlaceholder = Color::hex(0xcccccc);    // a text field's placeholder
inline constexpr Color kLink = Color::hex(0x3d8aff);           // blue text buttons (share, test again)

// Controls.
inline constexpr Color kInactive = Color::hex(0xcccccc);     // a button that cannot be tapped yet, muted fills and bars
inline constexpr Color kDestructive = Color::hex(0xff5555);  // a button that undoes something, such as unbinding

// Backgrounds and lines.
inline constexpr Color kBackground = Color::hex(0xeeeeee);     // pushed pages, their tables and the gaps between cards
inline constexpr Color kTabBackground = Color::hex(0xf3f3f3);  // the tab pages and their tables
inline constexpr Color kHairline = Color::hex(0xeeeeee);       // thin lines inside a card or cell
inline constexpr Color kSeparator = Color::hex(0xe0e0e0);      // separators and outline-button borders
inline constexpr Color kListSeparator = Color::hex(0xe5e5e5);  // between the rows of a plain list
inline constexpr Color kInputBar = Color::hex(0xf7f7f7);       // the bar holding a text to send

// Coins, rewards and tips.
inline constexpr Color kGold = Color::hex(0xffc11b);           // coins, rewards, today's mark and the gold buttons
inline constexpr Color kTipBackground = Color::hex(0xfff3df);  // a tip band at the top of a page
inline constexpr Color kTipText = Color::hex(0xffc11b);        // the text on that band

// Alerts.
inline constexpr Color kUnreadBadge = Color::hex(0xf5484a);  // unread counts and dots

}  // namespace QVPalette
