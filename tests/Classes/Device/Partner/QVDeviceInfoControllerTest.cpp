/*
 * Tests the partner detail page. The page shows the record's name, subtitle, description and logo,
 * and its download button opens the store address through the application's open-URL handler. Its
 * bind button opens the binding page with the record's id, address, parameter name and name,
 * whatever the record's status. openDetail maps a fixture partner into a model and pushes the
 * detail page over the task page.
 */
#include "PartnerTestSupport.h"

#include "ui/Application.h"

namespace {

class QVDeviceInfoControllerTest : public PartnerDeviceTest {
 protected:
  void TearDown() override {
    // Clearing the handler keeps a lambda that refers to a test's local vector from being called
    // after that test ends.
    ui::Application::shared().setOpenURLHandler(nullptr);
    PartnerDeviceTest::TearDown();
  }
  std::shared_ptr<QVDeviceInfoController> openDetail(int status) {
    auto detail = std::make_shared<QVDeviceInfoController>();
    QVDeviceModel device;
    fnd::mapInto(device, partner(1300002, "走呗", status));
    detail->setTitleName(device.device_name);
    detail->setDevice(device);
    nav->setViewControllers({taskPage}, false);
    push(detail);
    return detail;
  }
};

TEST_F(QVDeviceInfoControllerTest, ShowsThePartnerAndItsDownloadOpensTheStorePage) {
  std::vector<std::string> opened;
  // The handler records the address and reports success, so nothing is really opened.
  ui::Application::shared().setOpenURLHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  auto detail = openDetail(1);
  EXPECT_EQ(detail->title(), "走呗");
  EXPECT_EQ(viewNamed<ui::Label>(*detail, "deviceTitle")->text(), "走呗");
  EXPECT_EQ(viewNamed<ui::Label>(*detail, "deviceSubTitle")->text(), "走呗的一句话");
  EXPECT_EQ(viewNamed<ui::Label>(*detail, "devicedescLabel")->text(), "走呗的介绍");
  EXPECT_TRUE(server.waitForRequests("GET", "/logo/1300002.png", 1));
  EXPECT_FALSE(nav->navigationBar()->isTranslucent());

  ASSERT_TRUE(headless->tapText("下载应用"));
  settleScreens();
  EXPECT_EQ(opened, std::vector<std::string>{"https://apps.apple.com/us/app/id130000277"});
  // Opening the store page leaves the detail page on top.
  EXPECT_EQ(stack().back(), detail);
}

TEST_F(QVDeviceInfoControllerTest, TheBindButtonOpensThePartnerPageWithTheRecordsFieldsWhateverItsState) {
  for (int status : {0, 1, 2}) {
    SCOPED_TRACE(status);
    openDetail(status);
    // Counting before the tap lets each pass check for exactly one new fetch of the partner page.
    const size_t pages = server.count("GET", "/partner/1300002/auth");
    auto web = bindFromDetail();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->device_id(), 1300002);
    EXPECT_EQ(web->urlstr(), "/partner/1300002/auth");
    EXPECT_EQ(web->param_name(), "code");
    EXPECT_EQ(web->devicename(), "走呗");
    EXPECT_EQ(web->title(), "乐跑授权");  // the partner's own title once its page is in
    EXPECT_EQ(server.count("GET", "/partner/1300002/auth"), pages + 1);
  }
}

}  // namespace
