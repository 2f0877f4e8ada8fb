#pragma once
// The simulated Bluetooth devices behind svc::ble: what each advertises, its services, and the
// blood-pressure meter's conversation. Internal to the Bluetooth stand-in.
//
// The meter offers two services, each with a notify + read characteristic and a write-without-
// response one. It speaks on the first service's notify characteristic, and only while that
// characteristic notifies. After the two start commands it sends a progress frame every 0.2 s on
// the clock (the cuff rising, then falling), then the result frame; after the acknowledge, the
// device-info frame. Each command counts once however many characteristics it arrives on: a
// command that does not move the conversation on is ignored. A read gives no frame.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {
class Timer;
}

namespace svc::ble {

struct Link;

namespace sim {
struct Reading {
  int sys = 118;
  int dia = 76;
  int pulse = 72;
};
Reading nextReading();
inline constexpr double kAdvertisingInterval = 1.0;
// Hex text (spaces, ":" and "-" between digits allowed) as bytes; none when not whole bytes.
std::optional<std::string> bytesFromHex(std::string_view hex);
}  // namespace sim

struct SimDevice {
  struct CharacteristicLayout {
    std::string uuid;
    unsigned properties = 0;
  };
  struct ServiceLayout {
    std::string uuid;
    std::vector<CharacteristicLayout> characteristics;
  };
  enum class Phase { Idle, Armed, Measuring, AwaitingAck };

  std::string name;
  std::string identifier;
  int rssi = -60;
  int serial = 0;
  bool inRange = true;
  bool on = true;
  std::vector<std::string> advertisedServices;
  std::vector<ServiceLayout> services;
  std::string notifyCharacteristic;
  std::weak_ptr<Link> link;  // the connection holding it, if any

  Phase phase = Phase::Idle;
  int step = 0;
  sim::Reading reading;
  std::shared_ptr<fnd::Timer> timer;

  static std::shared_ptr<SimDevice> makeMeter(std::string name, int index);
  ~SimDevice();

  // Bytes written to one of its characteristics.
  void received(const std::string& bytes);
  std::string readValue(const std::string& characteristicUuid) const;
  void abortMeasurement();
  // A notification to the connection, when the notify characteristic is on.
  void notify(const std::string& bytes);
  // The connection ends from the device's side (switched off, Bluetooth off).
  void disconnectLost();

 private:
  void tick();
};

}  // namespace svc::ble
