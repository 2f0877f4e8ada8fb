#pragma once
// The habit picker, the last page of the first-run profile wizard: the server's habit labels as
// chips; the chosen chips' suggested tasks on a cover that slides in from the right; at most six
// of them are got (POST "/rest/3.0/task/label/") and the tab frame becomes the window's root.
// Skip goes straight to the tab frame. Laid out by its interface file ("QVSelectController").
#include <memory>
#include <vector>

#include "Core/QVRequestGate.h"
#include "foundation/Json.h"
#include "Task/Select/QVHabitLabel.h"
#include "Task/Select/QVSuggestFooterView.h"
#include "Task/Select/QVTasksModel.h"
#include "ui/CollectionView.h"
#include "ui/Nib.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class FlowLayout;
class ImageView;
}  // namespace ui

class QVSelectController : public ui::ViewController,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegateFlowLayout,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public QVSuggestFooterDelegate {
 public:
  QVSelectController();
  ~QVSelectController() override;

  // The chips shown, as the label reply listed them.
  const std::vector<QVHabitLabel>& habitArray() const { return habitArray_; }
  // The chosen suggestions' target ids, in the order chosen: what the get-task post sends.
  const std::vector<int>& chosenTargets() const { return targetArray_; }

  static constexpr int kMostSuggestions = 6;
  static constexpr double kLimitMessageSeconds = 5;
  static constexpr double kCoverInSeconds = 0.25;
  static constexpr double kCoverOutSeconds = 0.15;
  static constexpr double kListX = 90;

  void loadView() override;
  void viewDidLoad() override;

  void setupCollectionView();
  void gettaskLabel();

  int numberOfItemsInSection(ui::CollectionView* collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                 const ui::IndexPath& indexPath) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView* collectionView, ui::CollectionViewLayout* layout,
                                                 const ui::IndexPath& indexPath) override;
  std::optional<ui::EdgeInsets> insetForSectionAtIndex(ui::CollectionView* collectionView,
                                                       ui::CollectionViewLayout* layout, int section) override;
  void didSelectItemAtIndexPath(ui::CollectionView* collectionView, const ui::IndexPath& indexPath) override;
  void didDeselectItemAtIndexPath(ui::CollectionView* collectionView, const ui::IndexPath& indexPath) override;

  // The suggestions button: asks for the chosen chips' suggestions and slides the cover in.
  void checkSuggestBtn();
  void skipBtnClick();
  // The cover's right swipe: slides it out and takes it off the window.
  void Swip();

  int numberOfRowsInSection(ui::TableView* tableView, int section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView* tableView,
                                                           const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;
  void didDeselectRowAtIndexPath(ui::TableView* tableView, const ui::IndexPath& indexPath) override;

  // The get-task button.
  void suggestFooter(QVSuggestFooterView* footer, ui::Button* getTaskBtn) override;

 private:
  friend std::vector<ui::NibObject> buildSelectPage(ui::Responder* owner);

  // Outlets of the interface file.
  std::weak_ptr<ui::CollectionView> collectionView;
  std::weak_ptr<ui::FlowLayout> collectionViewLayout;
  std::weak_ptr<ui::Button> checkSuggestbtn;

  // `reply` is null for a transport failure.
  void labelsFailed(const fnd::Json* reply);
  void setSuggestButtonLive(bool live);
  void askSuggestions();
  // Keeps only the choices the list still holds, then shows the list with them ticked.
  void showSuggestions();
  void setTick(const ui::IndexPath& indexPath, bool chosen);
  void showTabFrame();
  // The get-task post in flight: a second tap would join the same tasks again.
  QVRequestGate getTaskGate_;

  std::vector<QVHabitLabel> habitArray_;
  std::vector<int> labels_;  // chosen chips' ids, in the order chosen
  std::vector<QVTasksModel> tasksArray_;
  std::vector<int> targetArray_;  // chosen suggestions' target ids, in the order chosen
  // The suggestion cover, on the key window while shown; rebuilt at each opening.
  std::shared_ptr<ui::ImageView> coverView_;
  std::shared_ptr<ui::TableView> tableview_;
  std::shared_ptr<QVSuggestFooterView> footerView_;
};
