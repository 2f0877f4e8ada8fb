#pragma once
// Pull-to-refresh for any ui::ScrollView (tables and collection views included): a header
// pulled down above the content and an automatic footer that loads more at its end.
//
// Both are subviews of the scroll view, installed with install() (which replaces an earlier
// one of the same kind) and found again with of(). They follow the scroll view as a
// ScrollViewObserver, so its delegate keeps every call.
//
// Header (54 points, above the content): while the user drags, Idle ("下拉可以刷新") turns to
// Pulling ("松开立即刷新") once the content is pulled past the header's height, and back when
// pushed up again. Released while Pulling, it refreshes ("正在刷新数据中..."): the top inset grows
// by the header's height so it stays in view, and the action runs once. beginRefreshing() does
// the same from code. endRefreshing() takes the inset back (the content slides up, also while
// the move into view that beginRefreshing() started is still on its way), returns to Idle and,
// unless told the refresh failed, records the time, shown as "最后更新：HH:mm" today,
// "最后更新：MM-dd HH:mm" on other days (device time zone) and "最后更新：无记录" before the
// first. With automaticallyChangeAlpha the header's alpha is the pulled fraction of its height
// (1 while refreshing). Installing a header makes the scroll view bounce vertically, so a list
// shorter than the view can be pulled.
//
// Footer (44 points, just below the content, moved when the content size changes): while shown
// it adds its height to the bottom inset. When the user scrolls it fully into view, in Idle,
// with the content taller than the view or the header not refreshing, it refreshes ("正在加载更多
// 的数据...") and runs the action once; a tap on it in Idle does the same ("点击或上拉加载更多").
// endRefreshingWithNoMoreData() shows "已经全部加载完毕" (or the title set for that state) and
// fires no more until resetNoMoreData(). Hidden, it never fires and adds no inset. With
// automaticallyHidden it hides itself while the list it follows (a table or a collection view)
// has no rows, and shows again once it has some; the rows are counted when the setting is made
// and whenever the list's content size changes (a reload that changes the rows does).
#include <functional>
#include <memory>
#include <string>

#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace ui {

class ActivityIndicatorView;

enum class RefreshState { Idle, Pulling, Refreshing, NoMoreData };

class RefreshHeader : public View, public ScrollViewObserver {
 public:
  static constexpr double kHeight = 54;

  static std::shared_ptr<RefreshHeader> install(ScrollView& scrollView, std::function<void()> action);
  static RefreshHeader* of(const ScrollView& scrollView);

  explicit RefreshHeader(std::function<void()> action);
  ~RefreshHeader() override;

  RefreshState state() const { return state_; }
  bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
  void beginRefreshing();
  // `refreshed` false: the refresh failed, so the last-updated time stays as it was.
  void endRefreshing(bool refreshed = true);

  bool automaticallyChangeAlpha() const { return autoAlpha_; }
  void setAutomaticallyChangeAlpha(bool on);

  // When the last refresh ended (fnd::Clock seconds), 0: never.
  double lastUpdatedTime() const { return lastUpdated_; }
  Label* stateLabel() const { return stateLabel_.get(); }
  Label* lastUpdatedTimeLabel() const { return timeLabel_.get(); }
  // The last-updated text at `now` (the clock's).
  std::string lastUpdatedText(double now) const;

  void layoutSubviews() override;
  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewWillEndDragging(ScrollView& scrollView) override;
  void scrollViewContentSizeDidChange(ScrollView& scrollView) override;

 private:
  ScrollView* scrollView() const;
  void setState(RefreshState s);
  void place();
  double pulledDistance() const;
  void startRefreshing(bool fromCode);
  void updateAlpha();

  std::function<void()> action_;
  RefreshState state_ = RefreshState::Idle;
  bool autoAlpha_ = false;
  double lastUpdated_ = 0;
  double insetAdded_ = 0;  // what this header added to the top inset while refreshing
  bool slidingIn_ = false;  // its own animated move into view (beginRefreshing) runs
  std::shared_ptr<Label> stateLabel_, timeLabel_;
  std::shared_ptr<ActivityIndicatorView> spinner_;
  std::shared_ptr<View> arrow_;
};

class RefreshFooter : public View, public ScrollViewObserver {
 public:
  static constexpr double kHeight = 44;

  static std::shared_ptr<RefreshFooter> install(ScrollView& scrollView, std::function<void()> action);
  static RefreshFooter* of(const ScrollView& scrollView);

  explicit RefreshFooter(std::function<void()> action);
  ~RefreshFooter() override;

  // Idle, Refreshing or NoMoreData.
  RefreshState state() const { return state_; }
  bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
  void beginRefreshing();
  void endRefreshing();
  void endRefreshingWithNoMoreData();
  void resetNoMoreData();

  // The text shown in `state` (Idle, Refreshing, NoMoreData).
  void setTitle(std::string text, RefreshState state);
  std::string title(RefreshState state) const;
  void setStateLabelFont(const Font& f);
  void setStateLabelTextColor(const Color& c);
  Label* stateLabel() const { return stateLabel_.get(); }

  // Hidden: fires never and takes its height back from the bottom inset.
  void setHidden(bool h) override;
  bool automaticallyHidden() const { return autoHidden_; }
  void setAutomaticallyHidden(bool on);

  void layoutSubviews() override;
  void scrollViewDidScroll(ScrollView& scrollView) override;
  void scrollViewWillEndDragging(ScrollView& scrollView) override;
  void scrollViewContentSizeDidChange(ScrollView& scrollView) override;

 private:
  ScrollView* scrollView() const;
  void setState(RefreshState s);
  void place();
  void setInsetAdded(double v);
  void checkReachedEnd(ScrollView& sv);
  void tapped();
  void hideWhileEmpty();

  std::function<void()> action_;
  RefreshState state_ = RefreshState::Idle;
  bool autoHidden_ = false;
  std::string titles_[3];
  double insetAdded_ = 0;
  std::shared_ptr<Label> stateLabel_;
  std::shared_ptr<ActivityIndicatorView> spinner_;
};

}  // namespace ui
