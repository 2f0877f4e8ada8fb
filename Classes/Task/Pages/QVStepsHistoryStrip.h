#pragma once
// QVStepsHistoryStrip: the lower half of the sport page. One bar per day since registration
// (riding: one per week, keyed by its Monday), oldest on the left, today (this week) at the
// right end; a target line across the bars at the target's level; scrolling shows the centred
// day on the page's ring and labels.
//
//   QVStepsHistoryStrip::Dates dates{...};                         // the page's lists, newest first
//   strip_ = QVStepsHistoryStrip::addHistoryCollectionView(stepsBottomView, taskID, dates,
//                                                          targetValue, targetUnit);
//   strip_->setDisplay({stepCircleView, stepsStr, kmL, calL, detailTitleString, bottomComOnLabel});
//   strip_->setStepsTaskDict(reply["result"]);                    // each day-records reply
//
// The strip holds the host and the display outlets weakly; the page holds the strip.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Task/Pages/QVDayRecord.h"
#include "foundation/Json.h"
#include "ui/CollectionView.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

class QVStepCircleView;

class QVStepsHistoryStrip : public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegate,
                            public std::enable_shared_from_this<QVStepsHistoryStrip> {
 public:
  struct Dates {
    std::vector<std::string> historyDateArray;  // "yyyyMMdd", today first
    std::vector<std::string> mondayArray;       // riding: the Mondays of historyDateArray, newest first
    std::string stepsCurrentDate;               // today
    std::string yesterdayDate;                  // now − 86,400 s
    int64_t sumDays = 0;
  };
  // The page's outlets the centred day is written to.
  struct Display {
    std::weak_ptr<QVStepCircleView> ring;
    std::weak_ptr<ui::Label> stepsStr, kmL, calL, detailTitleString, bottomComOnLabel;
  };
  // What the centred day shows.
  struct DayTexts {
    double fraction = 0;
    std::string steps, km, cal, title, met;
  };

  // Builds the target line and the strip in `host` (the page's stepsBottomView) and scrolls
  // the newest item into view.
  static std::shared_ptr<QVStepsHistoryStrip> addHistoryCollectionView(const std::shared_ptr<ui::View>& host,
                                                                       int taskID, Dates dates,
                                                                       std::string targetValue,
                                                                       std::string targetUnit);

  void setDisplay(Display display) { display_ = std::move(display); }
  // The day records of the last reply ("result"): date → record, mapped once. Reloads the strip.
  void setStepsTaskDict(const fnd::Json& dict);

  // The strip's dates in item order: oldest first.
  const std::vector<std::string>& itemDates() const { return itemDates_; }
  // The centred day's texts for a date (also used by the page for today).
  DayTexts textsForDate(const std::string& date) const;
  // The strip label's text and whether it is the highlighted one ("今日", "本周").
  std::pair<std::string, bool> labelForDate(const std::string& date) const;
  // The item under the strip's centre, written to the display (nothing without one).
  void showCentredDay();

  const std::shared_ptr<ui::CollectionView>& collectionview() const { return collectionview_; }
  const std::shared_ptr<ui::ImageView>& averageLineImgView() const { return averageLineImgView_; }
  const std::shared_ptr<ui::Label>& averageLabel() const { return averageLabel_; }

  // Day text of a "yyyyMMdd" date: the month without its leading zero, the day as written.
  static std::pair<std::string, std::string> monthAndDay(const std::string& date);

  int numberOfItemsInSection(ui::CollectionView*, int) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView*, const ui::IndexPath&) override;
  void scrollViewDidScroll(ui::ScrollView* scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;

 private:
  // The mapped record of `date`, none when the last reply holds no entry for it.
  std::optional<QVQueryTaskData> dayOf(const std::string& date) const;
  QVStepsHistoryStrip() = default;
  bool isLastWeek(const std::string& date) const;
  void moveTargetLine(float height);

  int taskID_ = 0;
  Dates dates_;
  std::vector<std::string> itemDates_;
  std::string targetValue_, targetUnit_;
  std::shared_ptr<const QVDayRecords> stepsTaskDict_;
  std::weak_ptr<ui::View> host_;
  Display display_;
  std::shared_ptr<ui::CollectionView> collectionview_;
  std::shared_ptr<ui::ImageView> averageLineImgView_;
  std::shared_ptr<ui::Label> averageLabel_;
};
