#pragma once
// The app's colours, named by what they are for. Every fixed colour of a screen comes from here;
// UIColorExtension::getColor stays for colours that arrive as hex text in data. Where one value
// serves two roles each role has its own name, so either can change alone.
//
//   label->setTextColor(QVPalette::kTextPrimary);
#include "ui/Color.h"

namespace QVPalette {

using ui::Color;

// The brand purple and its shades.
inline constexpr Color kAccent = Color::hex(0x7c59c4);         // buttons, links in the app's voice, highlighted figures
inline constexpr Color kAccentPressed = Color::hex(0x603da8);  // the sign-in button once tapped
inline constexpr Color kAccentLight = Color::hex(0x8d6fd0);    // the task home's header band
inline constexpr Color kAccentTipBackground = Color::hex(0xf3effb);  // the tip band above a task page
inline constexpr Color kTabSelected = Color::hex(0x683fb7);    // the chosen tab's title
inline constexpr Color kDeviceAccent = Color::hex(0x683fb7);   // device bind button, blood-pressure tip at first
inline constexpr Color kPublishBorder = Color::hex(0xae93ec);  // the outline of the circle's publish button

// Text.
inline constexpr Color kTextPrimary = Color::hex(0x333333);    // titles and body text
inline constexpr Color kTextSecondary = Color::hex(0x666666);  // captions and secondary buttons
inline constexpr Color kTextHint = Color::hex(0x999999);       // hints, times, done states
inline constexpr Color kTextOnFill = Color::hex(0xffffff);     // text on a coloured button or badge
inline constexpr Color kPlaceholder = Color::hex(0xcccccc);    // a text field's placeholder
inline constexpr Color kLink = Color::hex(0x3d8aff);           // blue text buttons (share, test again)
inline constexpr Color kTabNormal = Color::gray();             // an unchosen tab's title
inline constexpr Color kComposePlaceholder = Color::gray();    // the placeholder of a post or comment being written
inline constexpr Color kCharCount = Color::gray();             // a post's character count within the limit
inline constexpr Color kCharCountOver = Color::red();          // that count once past the limit
inline constexpr Color kScanNoCamera = Color::gray();          // the scan page's note that the camera is off limits
inline constexpr Color kDishNotesText = Color::lightGray();    // a dish's cooking notes
inline constexpr Color kDishNotesLine = Color::lightGray().withAlpha(0.1f);  // the line above them
inline constexpr Color kFoodTagMeasured = Color::red();        // a food's tag once its length is measured
inline constexpr Color kNoticeMark = Color::red();             // the marked words of a circle notice

// Controls.
inline constexpr Color kInactive = Color::hex(0xcccccc);   // a button that cannot be tapped yet, muted fills and bars
inline constexpr Color kChipBorder = Color::hex(0x999999); // an unchosen habit chip's outline
inline constexpr Color kChoiceFill = Color::hex(0xeeeeee); // an unchosen questionnaire answer
inline constexpr Color kOutlineBorder = Color::hex(0xdddddd);  // the questionnaire's "previous" button
inline constexpr Color kDestructive = Color::hex(0xff5555);    // unbinding an account
inline constexpr Color kNotUploaded = Color::hex(0xff5555);    // a blood-pressure reading the server does not have yet
inline constexpr Color kInviteBorder = Color::red();          // the guide's invitation-code field
inline constexpr Color kNicknameField = Color::hex(0xf0f0f0); // the nickname editor's field
inline constexpr Color kSexPicked = Color::hex(0xfdc11b);     // the chosen sex on the profile wizard
inline constexpr Color kRuler = Color::hex(0xfdb618);         // the height and weight rulers
inline constexpr Color kRulerFigure = Color::hex(0xff3333);   // the figure those rulers point at
inline constexpr Color kQuestionBadge = Color::hex(0xffc000); // the questionnaire's question number
inline constexpr Color kChoiceChosen = Color::hex(0xffc000);  // a chosen questionnaire answer
inline constexpr Color kQuestionNext = Color::hex(0xfe4c4c);  // the questionnaire's "next" once an answer is chosen
inline constexpr Color kQuestionNextOff = Color::lightGray(); // that button before

// Backgrounds and lines.
inline constexpr Color kBackground = Color::hex(0xeeeeee);      // pushed pages, their tables and the gaps between cards
inline constexpr Color kTabBackground = Color::hex(0xf3f3f3);   // the tab pages and their tables
inline constexpr Color kTileBorder = Color::hex(0xf3f3f3);      // the outline of discovery's tiles
inline constexpr Color kHairline = Color::hex(0xeeeeee);        // thin lines inside a card or cell
inline constexpr Color kSeparator = Color::hex(0xe0e0e0);       // separators and outline-button borders
inline constexpr Color kListSeparator = Color::hex(0xe5e5e5);   // between the rows of the Me and message lists
inline constexpr Color kInputBar = Color::hex(0xf7f7f7);        // the bar holding a comment or post's input
inline constexpr Color kInputBorder = Color::hex(0xd1d1d1);     // that bar's top line and its field's outline
inline constexpr Color kImagePlaceholder = Color::hex(0xf2f2f2);  // behind a dish picture until it loads
inline constexpr Color kDietBackground = Color::hex(0xf5f5f5);    // the questionnaire and diet plan pages
inline constexpr Color kPhotoStrip = Color::hex(0xf6f6f6);        // the check-in pages' strip of photos by day
inline constexpr Color kDeviceBackground = Color::hex(0xf1f1f1);  // the device list's top and the blood-pressure table
inline constexpr Color kMeasureDivider = Color::hex(0xe6e6e6);    // between a measurement's steps
inline constexpr Color kTrendsBar = Color::hex(0xebebeb);         // my trends' bar, its alpha following the header
inline constexpr Color kPhotoPreviewBar = Color::hex(0x222222);   // the bar over a picked photo's full view
inline constexpr Color kScanBackground = Color::orange();         // the scan page

// Coins, rewards and tips.
inline constexpr Color kGold = Color::hex(0xffc11b);           // coins, rewards, today's mark and the gold buttons
inline constexpr Color kTipBackground = Color::hex(0xfff3df);  // a tip band at the top of a page
inline constexpr Color kTipText = Color::hex(0xffc11b);        // the text on that band
inline constexpr Color kRideTipText = Color::hex(0xffae00);    // the riding page's tip
inline constexpr Color kNoticeText = Color::hex(0xffba00);     // the circle's notice banner
inline constexpr Color kSegmentSelected = Color::hex(0xffba00);  // the circle's chosen segment title
inline constexpr Color kSignReward = Color::hex(0xffa200);     // the coins of a daily sign-in
inline constexpr Color kCoinBadge = Color::hex(0xff9c00);      // the coin mark of a coin message
inline constexpr Color kGuideCoins = Color::hex(0xfcff00);     // the coins offered on the guide
inline constexpr Color kExchangeText = Color::hex(0xee832d);   // the energy exchange's earned line and chosen option
inline constexpr Color kExchangeFill = Color::hex(0xf5ac3c);   // the energy exchange's tip and options
inline constexpr Color kShareQuestion = Color::hex(0xffae01);  // the question on a sport share card

// Alerts.
inline constexpr Color kWarning = Color::hex(0xda2e0c);        // the invitation line on the Me page
inline constexpr Color kUnreadBadge = Color::hex(0xf5484a);    // unread counts and dots of messages
inline constexpr Color kDiscoveryBadge = Color::hex(0xff3b30); // the badge in discovery's header
inline constexpr Color kReportMark = Color::hex(0xf74c31);     // the new-report mark on the Me page
inline constexpr Color kConstitution = Color::hex(0xfe4c4c);   // the constitution named on the diet plan

// Charts and rings.
inline constexpr Color kBreakfast = Color::hex(0xffc11b);
inline constexpr Color kLunch = Color::hex(0xfe9814);
inline constexpr Color kDinner = Color::hex(0xfe7214);
inline constexpr Color kStepRingTrack = Color::hex(0xe8e7e7);
inline constexpr Color kStepRingStart = Color::hex(0x9d59c4);  // the step ring's gradient, left half's top
inline constexpr Color kStepRingMiddle = Color::hex(0x6359c4); // where the halves meet
inline constexpr Color kStepRingEnd = Color::hex(0x4c75e0);
inline constexpr Color kPkOwnRing = Color::hex(0xfc5151);      // around the user's own picture in a PK
inline constexpr Color kPkRivalRing = Color::hex(0xffffff);    // around the rival's
inline constexpr Color kHeartLine = Color::hex(0x7c59c4);      // the heart-rate chart's line
inline constexpr Color kHeartArea = Color::hex(0xf1eafe);      // the top of the fill under that line
inline constexpr Color kHeartPoint = Color::hex(0xffff00);     // its points
inline constexpr Color kSystolic = Color::hex(0xbaabed);
inline constexpr Color kDiastolic = Color::hex(0xfebe18);
inline constexpr Color kMeasureReady = Color::hex(0xfebe18);   // the blood-pressure tip once the cuff is ready
inline constexpr Color kSampleChartArea = Color::yellow();     // the sample bar chart no screen shows: its scroll area,
inline constexpr Color kSampleChart = Color::green();          // its chart
inline constexpr Color kSampleChartStroke = Color::hex(0xffc11b);  // and its bars

}  // namespace QVPalette
