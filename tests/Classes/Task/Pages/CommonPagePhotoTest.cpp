#include "CommonPageTestSupport.h"

#include "Circle/QVPulishController.h"
#include "Core/QVUploadStorage.h"
#include "Task/CheckIn/QVTakephotosFruitView.h"
#include "foundation/UserDefaults.h"
#include "services/ImagePicker.h"
#include "services/Photos.h"

namespace {

using nlohmann::json;

// A fruit photo taken on the common task page, whose panel is built anew from every day-data
// reply: the photo reaches the compose page and the post reaches the panel's block however the
// page's replies fall around the camera.
class CommonPagePhotoTest : public CommonPageTest {
 protected:
  void SetUp() override {
    CommonPageTest::SetUp();
    clock->set(kNow + 13 * 3600);  // 15:00: the afternoon photo of a twice-a-day task is due
    auto& defaults = fnd::UserDefaults::standard();
    defaults.setString("FruitCover", "1");
    defaults.setString("user_name", "小明");
    svc::Photos::setCameraAvailable(true);
    server.on("POST", "/upload/" + std::string(kQVUploadBucket),
              json{{"message", "ok"}, {"url", "/u/fruit.png"}});
    server.on("POST", QVPulishController::kMessagePath, ok({{"coin", 0}}));
  }
  void TearDown() override {
    svc::Photos::reset();
    CommonPageTest::TearDown();
  }

  static QVTaskUserModel fruitTask() {
    QVTaskUserModel model = task(3015, 1004, "水果早晚餐");
    model.target_value = "2";
    model.circle_id = 42;
    return model;
  }
  // Lets a presentation or dismissal run to its end on the clock.
  void animate() {
    runFor(1);
    headless->settle();
  }
  std::shared_ptr<QVPulishController> compose() {
    return std::dynamic_pointer_cast<QVPulishController>(nav->topViewController());
  }
};

TEST_F(CommonPagePhotoTest, PhotoReachesComposeThoughThePanelIsRebuiltAsTheCameraCloses) {
  open(fruitTask());
  std::weak_ptr<ui::View> opener = page->panelView();
  ASSERT_TRUE(headless->tapIdentifier("fruitYellowImgView"));
  animate();
  ASSERT_TRUE(std::dynamic_pointer_cast<svc::ImagePickerController>(nav->presentedViewController()));
  ASSERT_TRUE(headless->tapIdentifier("shutterButton"));
  animate();
  // "使用照片" starts the dismissal, which brings the page back into view and asks for its day data;
  // on a near server the reply rebuilds the panel before the camera has gone.
  ASSERT_TRUE(headless->tapIdentifier("usePhotoButton"));
  settleNetwork();
  ASSERT_TRUE(page->panelView());
  EXPECT_NE(page->panelView(), opener.lock()) << "rebuilt while the camera was still there";
  animate();

  auto composer = compose();
  ASSERT_TRUE(composer) << "the compose page follows the camera";
  EXPECT_EQ(composer->publishFrom(), 0);
  EXPECT_EQ(composer->circle_id(), 42);
  EXPECT_EQ(composer->selectedPhotos().size(), 1u);
  ASSERT_EQ(composer->ti().size(), 1u);
  EXPECT_EQ(composer->ti()[0].value("tid", 0), 3015);

  ASSERT_TRUE(headless->tapText("发布"));
  settleNetwork();
  settleNetwork();
  headless->settle();
  ASSERT_TRUE(server.lastRequest("POST", QVPulishController::kMessagePath));
  EXPECT_EQ(hudText(), "发布成功");
  // The block reached the panel that opened the camera: an afternoon photo of a twice-a-day task
  // marks the day.
  EXPECT_EQ(fnd::UserDefaults::standard().stringForKey(QVTakephotosFruitView::kAfternoonPhotoKey), kToday);
}

}  // namespace
