#pragma once
// The discovery tab's row for a group of any other number of services: a strip of tiles that
// share the row's width. A tile opens its service's link, or, for a service marked "phone" that
// has a link, asks the user to bind a phone. Laid out by its interface file.
#include <memory>
#include <optional>
#include <vector>

#include "ui/CollectionView.h"
#include "ui/Nib.h"
#include "ui/TableViewCell.h"

namespace ui {
class NavigationController;
}
class QVDisType;

class QVDisTreatmentServerCell : public ui::TableViewCell,
                                 public ui::NibAwakable,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegateFlowLayout {
 public:
  static constexpr double kRowHeight = 103;
  static constexpr const char* kTileIdentifier = "treamentID";

  std::weak_ptr<ui::CollectionView> treatMentCollectionView;

  std::vector<std::shared_ptr<QVDisType>> treatMentArray;
  void setTreatMentArray(std::vector<std::shared_ptr<QVDisType>> services);

  void awakeFromNib() override;
  void layoutSubviews() override;

  int numberOfItemsInSection(ui::CollectionView* collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                 const ui::IndexPath& ip) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView* collectionView, ui::CollectionViewLayout*,
                                                 const ui::IndexPath& ip) override;
  void didSelectItemAtIndexPath(ui::CollectionView* collectionView, const ui::IndexPath& ip) override;

  // The discovery screens' shared ways out. A service's page: the in-app web page titled with its
  // name, its link escaped and otherwise unchanged, pushed on the navigation stack `from` is in.
  static void openServicePage(const ui::View& from, const QVDisType& service);
  // "请您到我的账号绑定手机号", presented on the front screen; "绑定手机" pushes the account
  // binding page on `nav`.
  static void showPhoneBindingPrompt(std::weak_ptr<ui::NavigationController> nav);
};
