/*
 * Checks the device facts the services layer reports. The vendor identifier must be an uppercase
 * version-4 UUID that is created once for each home directory, read back after a restart, and
 * replaced when the stored text is unreadable. The carrier name comes from a setter before the
 * environment, and the machine and system version come from the kernel's uname unless an
 * environment value or a setter overrides them.
 */
#include "ServicesTestSupport.h"

#include "foundation/FileUtil.h"

#include <sys/utsname.h>

#include <regex>

using namespace svctest;
using namespace svc;

namespace {

// Matches only the uppercase canonical form. The third group must start with 4 and the fourth
// group with 8, 9, A or B, so a lowercase UUID or one of another version fails.
bool isUpperUuid(const std::string& s) {
  static const std::regex re("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
  return std::regex_match(s, re);
}

}  // namespace

class DeviceTest : public ServicesTest {};

TEST_F(DeviceTest, VendorIdentifierIsMadeOnceAndKeptInTheHome) {
  std::string id = Device::identifierForVendor();
  EXPECT_TRUE(isUpperUuid(id)) << id;
  EXPECT_EQ(Device::identifierForVendor(), id);
  // After restart() the same value must come back from what is stored in the home, not from a new
  // random draw.
  restart();
  EXPECT_EQ(Device::identifierForVendor(), id);

  // Another home is another device.
  fnd::Paths::setHome(makeHome("other"));
  std::string other = Device::identifierForVendor();
  EXPECT_TRUE(isUpperUuid(other));
  EXPECT_NE(other, id);
  // Switching back to the first home must give the original identifier, so the other home's file
  // never replaced it.
  fnd::Paths::setHome(home);
  EXPECT_EQ(Device::identifierForVendor(), id);
}

TEST_F(DeviceTest, UnreadableStoredIdentifierIsReplacedByAValidOne) {
  fs::create_directories(home / "System");
  // Seeds the stored identifier with text that fails the UUID form. The call must drop it and keep
  // a new valid one, which the restart check then confirms.
  ASSERT_TRUE(fnd::writeFileAtomically(home / "System" / "identifierForVendor", "not-a-uuid\n"));
  std::string id = Device::identifierForVendor();
  EXPECT_TRUE(isUpperUuid(id)) << id;
  restart();
  EXPECT_EQ(Device::identifierForVendor(), id);
}

TEST_F(DeviceTest, CarrierIsNoneUnlessTheEnvironmentOrASetterNamesOne) {
  {
    // Inside this block the guard leaves the variable without a value, and with no setter the
    // carrier name is empty.
    EnvGuard env("BEXO_CARRIER", nullptr);
    EXPECT_EQ(Device::carrierName(), "");
  }
  EnvGuard env("BEXO_CARRIER", "中国联通");
  EXPECT_EQ(Device::carrierName(), "中国联通");
  Device::setCarrierName("中国移动");
  EXPECT_EQ(Device::carrierName(), "中国移动");
  // Clearing the setter with nullopt falls back to the environment value, not to empty, so the
  // setter only overrides.
  Device::setCarrierName(std::nullopt);
  EXPECT_EQ(Device::carrierName(), "中国联通");
}

TEST_F(DeviceTest, MachineAndSystemVersionComeFromTheKernelUnlessOverridden) {
  struct utsname u {};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(Device::machine(), u.machine);

  {
    EnvGuard env("BEXO_SYSTEM_VERSION", nullptr);
    std::string v = Device::systemVersion();
    // Without an override the version is one or two dot-separated numbers. It must also be a
    // prefix of the kernel release: a release such as 6.8.0-x allows 6 or 6.8.
    EXPECT_TRUE(std::regex_match(v, std::regex("^[0-9]+(\\.[0-9]+)?$"))) << v;
    EXPECT_EQ(std::string(u.release).rfind(v, 0), 0u) << v << " vs " << u.release;
  }
  EnvGuard env("BEXO_SYSTEM_VERSION", "8.0");
  EXPECT_EQ(Device::systemVersion(), "8.0");
  // The setter wins even though the environment value is still set here.
  Device::setSystemVersion("8.1");
  EXPECT_EQ(Device::systemVersion(), "8.1");
}
