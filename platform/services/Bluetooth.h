#pragma once
// Bluetooth Low Energy, the central side: a manager that scans, connects and reports, and the
// peripherals it finds, with their services, characteristics, notifications, reads and writes
// without response. These machines have no radio: the backend is simulated (namespace sim below),
// with a blood-pressure meter that speaks its frames on the clock.
//
// Every event reaches its delegate on the main loop, posted, never inside the call that caused it.
// Delegates are held weakly. A manager hands out one Peripheral object per device for its
// lifetime (found again: the same object); a device's identifier() is the same for every manager.
// Dropping a manager ends its scan and its connections, so a meter it held advertises again.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/DelegateRef.h"

namespace svc::ble {

enum class ManagerState {
  Unknown = 0,
  Resetting = 1,
  Unsupported = 2,
  Unauthorized = 3,
  PoweredOff = 4,
  PoweredOn = 5
};
enum class PeripheralState { Disconnected, Connecting, Connected };

// Characteristic properties, as a bit set.
enum CharacteristicProperty : unsigned {
  PropertyRead = 0x02,
  PropertyWriteWithoutResponse = 0x04,
  PropertyWrite = 0x08,
  PropertyNotify = 0x10,
};

struct Error {
  int code = 0;
  std::string message;
};
enum ErrorCode { ErrorNotConnected = 1, ErrorPoweredOff = 2, ErrorConnectionLost = 3, ErrorNotPermitted = 4 };

class Peripheral;
class CentralManager;
struct Link;

class Characteristic {
 public:
  const std::string& uuid() const { return uuid_; }
  unsigned properties() const { return properties_; }
  // The last value read or notified (bytes).
  const std::string& value() const { return value_; }
  bool isNotifying() const { return notifying_; }

  Characteristic(std::string uuid, unsigned properties) : uuid_(std::move(uuid)), properties_(properties) {}

 private:
  friend struct Link;
  std::string uuid_;
  unsigned properties_;
  std::string value_;
  bool notifying_ = false;
};

class Service {
 public:
  const std::string& uuid() const { return uuid_; }
  // Empty until discoverCharacteristics has answered.
  const std::vector<std::shared_ptr<Characteristic>>& characteristics() const { return characteristics_; }

  explicit Service(std::string uuid) : uuid_(std::move(uuid)) {}

 private:
  friend struct Link;
  std::string uuid_;
  std::vector<std::shared_ptr<Characteristic>> characteristics_;
};

class PeripheralDelegate {
 public:
  virtual ~PeripheralDelegate() = default;
  virtual void didDiscoverServices(Peripheral&, const Error*) {}
  virtual void didDiscoverCharacteristics(Peripheral&, Service&, const Error*) {}
  virtual void didUpdateValue(Peripheral&, Characteristic&, const Error*) {}
  virtual void didUpdateNotificationState(Peripheral&, Characteristic&, const Error*) {}
};

class Peripheral : public std::enable_shared_from_this<Peripheral> {
 public:
  ~Peripheral();
  const std::string& identifier() const;
  std::optional<std::string> name() const;
  PeripheralState state() const;
  // Empty until discoverServices has answered.
  const std::vector<std::shared_ptr<Service>>& services() const;

  void setDelegate(ui::DelegateRef<PeripheralDelegate> delegate);
  // Each answers through the delegate; on a peripheral that is not connected they do nothing.
  void discoverServices();
  void discoverCharacteristics(Service& service);
  void setNotifyValue(bool enabled, Characteristic& characteristic);
  void readValue(Characteristic& characteristic);
  // Not confirmed; lost when the peripheral is not connected.
  void writeValueWithoutResponse(std::string bytes, Characteristic& characteristic);

  Peripheral(const Peripheral&) = delete;
  Peripheral& operator=(const Peripheral&) = delete;

 private:
  friend struct Link;
  friend class CentralManager;
  explicit Peripheral(std::shared_ptr<Link> link);
  std::shared_ptr<Link> link_;
};

class CentralManagerDelegate {
 public:
  virtual ~CentralManagerDelegate() = default;
  virtual void didUpdateState(CentralManager&) {}
  virtual void didDiscover(CentralManager&, std::shared_ptr<Peripheral>, const std::string& /*advertisedName*/,
                           int /*rssi*/) {}
  virtual void didConnect(CentralManager&, Peripheral&) {}
  virtual void didFailToConnect(CentralManager&, Peripheral&, const Error*) {}
  virtual void didDisconnect(CentralManager&, Peripheral&, const Error*) {}
};

class CentralManager {
 public:
  // Reports its state to the delegate soon after (posted), and again on every change.
  explicit CentralManager(ui::DelegateRef<CentralManagerDelegate> delegate);
  ~CentralManager();
  CentralManager(const CentralManager&) = delete;
  CentralManager& operator=(const CentralManager&) = delete;

  ManagerState state() const;
  // An empty filter finds every device; otherwise a device advertising one of the service uuids.
  // Without allowDuplicates a device is reported once per scan, with it on every advertisement.
  // Ignored unless powered on.
  void scanForPeripherals(std::vector<std::string> serviceFilter, bool allowDuplicates);
  void stopScan();
  bool isScanning() const;
  // Answered by didConnect or didFailToConnect (device gone, switched off, or Bluetooth off).
  void connect(std::shared_ptr<Peripheral> peripheral);
  // Ends a connection or a pending connect; a connected peripheral is reported disconnected.
  void cancelConnection(Peripheral& peripheral);

  struct State;

 private:
  std::shared_ptr<State> s_;
};

// The simulated radio. Main thread only.
namespace sim {

// Bluetooth on or off for every manager: off reports PoweredOff and ends every scan and connection.
void setPoweredOn(bool on);
bool poweredOn();
// The meter "RBP-37A1" in range and switched on (advertising, or connected), or switched off
// (gone: a connection to it ends). Starts off.
void setMeterOn(bool on);
bool meterOn();
// What the next measurement ends with (a plausible reading until set).
void setNextReading(int sys, int dia, int pulse);
// A raw notification from the connected meter, sent at once (posted) to its characteristics that
// notify. False for hex that is not whole bytes, or when no meter is connected.
bool sendFrame(std::string_view hex);
// Another meter in range, switched on (tests); `name` is what it advertises.
void addMeter(std::string name);
// Tests: Bluetooth on, no meter in range, the default reading, nothing sent.
void reset();

// The meter's fixed parts, for checks.
inline constexpr std::string_view kMeterName = "RBP-37A1";
inline constexpr double kFrameInterval = 0.2;
// Whether a measurement is running on a meter (between the start commands and the result frame).
bool measuring();

}  // namespace sim

}  // namespace svc::ble
