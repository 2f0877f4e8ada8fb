#pragma once
// The discovery tab's table header, 407 points high: the health assistant (its two newest items
// under "健康小助手" with "更多") and "测评" (a left and a right tile and a strip beneath). Items
// open in the server web page, the left tile and the strip in the in-app web page; the right tile
// runs the constitution check, which opens the questionnaire or the diet plan. An item or entry
// the header was not given leaves its area blank and its tap does nothing.
#include <memory>
#include <string>
#include <vector>

#include "ui/View.h"

namespace ui {
class Button;
class ImageView;
class Label;
class NavigationController;
class ViewController;
}  // namespace ui
class QVDisInfosModel;
class QVDisType;

class QVDiscoveryView : public ui::View {
 public:
  static constexpr double kHeight = 407;
  static constexpr const char* kUserIndexPath = "/rest/3.0/user/info/index/";

  explicit QVDiscoveryView(const ui::Rect& frame);

  void setCellArray(std::vector<std::shared_ptr<QVDisInfosModel>> items);
  void setTestArray(std::vector<std::shared_ptr<QVDisType>> entries);
  // One questionnaire entry in an icon, a title and (when given) a description; none blanks them.
  static void showEntry(const std::shared_ptr<QVDisType>& entry, const std::weak_ptr<ui::ImageView>& icon,
                        const std::weak_ptr<ui::Label>& title, const std::weak_ptr<ui::Label>* desc);

  // A tile's description: up to two lines, as high as its text takes, from its top edge, so a
  // long one wraps instead of ending in "…". The tile keeps this margin on its right.
  static constexpr double kDescRightMargin = 10;
  static constexpr double kEntryIconSide = 22;
  static void fitDescription(ui::Label& desc);

  void layoutSubviews() override;

  void moreBtnClick();
  void healthFirstViewClick();
  void healthTwoViewClick();
  void testLeftViewClick();
  void testRightViewClick();
  void tesBottomViewClick();
  // The constitution check: GET kUserIndexPath; on status 0 the questionnaire when "physical" is
  // the empty text, else the diet plan; another status shows its "msg".
  void requestDietPlanData();

 private:
  std::vector<std::shared_ptr<QVDisInfosModel>> cellArray;
  std::vector<std::shared_ptr<QVDisType>> testArray;

  std::weak_ptr<ui::View> healthTopView, yellowView;
  std::weak_ptr<ui::Label> healthNameLabel;
  std::weak_ptr<ui::View> moreView;
  std::weak_ptr<ui::Button> moreBtton;
  std::weak_ptr<ui::ImageView> arrowImgView;
  std::weak_ptr<ui::View> firstView;
  std::weak_ptr<ui::ImageView> firstImgView;
  std::weak_ptr<ui::Label> firstTitleLabel, firstTimeLabel;
  std::weak_ptr<ui::View> twoView;
  std::weak_ptr<ui::ImageView> twoImgView;
  std::weak_ptr<ui::Label> twoTitleLabel, twoTimeLabel;
  std::weak_ptr<ui::View> seperateView, testTopView, testYellowView;
  std::weak_ptr<ui::Label> testNameLabel;
  std::weak_ptr<ui::View> leftView;
  std::weak_ptr<ui::ImageView> leftIconImgView;
  std::weak_ptr<ui::Label> leftTitleLabel, leftDescLabel;
  std::weak_ptr<ui::View> rightView;
  std::weak_ptr<ui::ImageView> rightIconImgView;
  std::weak_ptr<ui::Label> rightTitleLabel, rightDescLabel;
  std::weak_ptr<ui::View> testBottomView;
  std::weak_ptr<ui::ImageView> bottomIconImgView;
  std::weak_ptr<ui::Label> bottomTitleLabel;
  std::weak_ptr<ui::View> testBottomLineView;

  void openItem(std::size_t k);
  void openEntry(std::size_t k, bool titledWhenAbsolute);
  void push(std::shared_ptr<ui::ViewController> page);
};
