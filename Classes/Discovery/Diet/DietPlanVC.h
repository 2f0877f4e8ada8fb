#pragma once
// The diet plan ("测试结果"): the user's constitution as the server computed it, a retest, and
// four tiles opening the diet-content partner's scene documents (recipes and soups by
// constitution, fruit, meat). Every appearance asks for the constitution and then for the four
// documents. Laid out by its interface file ("DietPlanVC"). A tile whose document failed to come
// says so in its picture's place; its tap asks again.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/Json.h"
#include "ui/CollectionView.h"
#include "ui/Nib.h"
#include "ui/ViewController.h"

namespace ui {
class Button;
class Label;
class LayoutConstraint;
class View;
}  // namespace ui

class DietPlanVC : public ui::ViewController, public ui::CollectionViewDataSource, public ui::CollectionViewDelegateFlowLayout {
 public:
  static constexpr const char* kConstitutionPath = "/rest/3.0/user/info/index/";
  static constexpr const char* kNotTestedText = "测完体质才可以查看哦~";

  DietPlanVC();
  ~DietPlanVC() override;

  // The constitution code of the last usable reply ("" not tested); none before one arrived.
  const std::optional<std::string>& physiqueString() const { return physiqueString_; }
  // The partner documents of scenes 0 to 3 (null until that scene's first good reply).
  const fnd::Json& oneJsonDict() const { return oneJsonDict_; }
  const fnd::Json& twoJsonDict() const { return twoJsonDict_; }
  const fnd::Json& threeJsonDict() const { return threeJsonDict_; }
  const fnd::Json& fourJsonDict() const { return fourJsonDict_; }

  const std::shared_ptr<ui::Button>& retestButton() const { return retestButton_; }
  const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }

  // The scene's path and the partner's full address for scene 0..3.
  static std::string scenePath(int index);

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void requestDietPlanData();
  void requestSeasonalDishesData(int index);
  // Opens the questionnaire.
  void DietPlan();
  // Pops to the root of the stack.
  void testBack();

  int numberOfItemsInSection(ui::CollectionView* collectionView, int section) override;
  std::shared_ptr<ui::CollectionViewCell> cellForItemAtIndexPath(ui::CollectionView* collectionView,
                                                                 const ui::IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(ui::CollectionView* collectionView, const ui::IndexPath& indexPath) override;
  std::optional<ui::Size> sizeForItemAtIndexPath(ui::CollectionView* collectionView, ui::CollectionViewLayout* layout,
                                                 const ui::IndexPath& indexPath) override;

 private:
  friend std::vector<ui::NibObject> buildDietPlanPage(ui::Responder* owner);

  void applyConstitution(const fnd::Json& reply);
  // `reply` is null for a transport failure.
  void constitutionFailed(const fnd::Json* reply);
  fnd::Json& sceneDocument(int index);
  void sceneFailed(int index);
  // What tile `index` says in its picture's place; "" shows the picture.
  void showSceneFailure(int index, std::string said);

  // Outlets of the interface file.
  std::weak_ptr<ui::Label> physiqueLabel;
  std::weak_ptr<ui::CollectionView> dietCollectionView;
  std::weak_ptr<ui::LayoutConstraint> DietCollectionviewHeight;
  std::weak_ptr<ui::View> topCoverView;

  std::optional<std::string> physiqueString_;
  fnd::Json oneJsonDict_, twoJsonDict_, threeJsonDict_, fourJsonDict_;
  std::shared_ptr<ui::Button> retestButton_;
  std::shared_ptr<ui::Button> backButton_;
  std::array<std::string, 4> sceneFailures_;
};
