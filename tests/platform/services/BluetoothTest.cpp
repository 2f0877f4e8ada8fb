/*
 * Tests the svc::ble central and peripheral API against simulated meters driven through sim::
 * calls; runFor advances time and settle runs posted work with the clock held. Client plays a
 * meter app: it records state changes, discoveries, connection events and notified values, and
 * with autoConnect it goes from scan to connect, services, characteristics and subscriptions
 * entirely from its delegate callbacks. Each Client callback first calls check, so an event that
 * arrives while the client is still inside one of its own calls lands in reentered, and TearDown
 * fails on any such entry.
 */
#include "ServicesTestSupport.h"

#include "foundation/Date.h"
#include "services/Bluetooth.h"

#include <cstdio>
#include <map>
#include <vector>

using namespace svctest;

// A namespace of its own keeps the using-directive in this file when the folder is compiled
// as one unit.
namespace bluetooth_test {

using namespace svc::ble;

namespace {

// Raw commands written to the meter. startMeasuring writes the first two in order, and
// didUpdateValue writes the third in reply to a result frame.
const char* kStart1 = "CCCC020301010001";
const char* kStart2 = "CCCC020301020002";
const char* kAck = "CCCC020304030006";

// Turns pairs of hex digits into bytes. The i + 1 < size bound drops a trailing odd digit, and a
// pair with no leading hex digit makes std::stoi throw.
std::string bytes(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// Writes each byte as two lower-case hex digits; the 3-byte buffer holds the two digits and the
// terminator. Notes are compared in this lower case.
std::string hex(std::string_view data) {
  std::string out;
  char buf[3];
  for (unsigned char c : data) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

// A central as a meter app drives one: on "auto" it connects to the first "RBP" it hears,
// discovers everything and subscribes to every characteristic, like the driver. It records every
// event, and fails a test when an event arrives inside one of its own calls.
class Client : public CentralManagerDelegate, public PeripheralDelegate, public std::enable_shared_from_this<Client> {
 public:
  struct Note {
    double at;
    std::string characteristic;
    std::string hex;
  };

  // The manager is created once the client is owned by a shared_ptr, because CentralManager takes
  // the client as its delegate. The first state report comes later on the loop, not inside this
  // call.
  static std::shared_ptr<Client> make(bool autoConnect = true) {
    auto c = std::make_shared<Client>();
    c->autoConnect = autoConnect;
    c->manager = std::make_unique<CentralManager>(c);
    return c;
  }

  // Runs `f` as "inside a call": no event may arrive meanwhile.
  template <class F>
  void call(F&& f) {
    inside = true;
    f();
    inside = false;
  }

  void didUpdateState(CentralManager& m) override {
    check("state");
    states.push_back(m.state());
    // Scans with duplicates allowed; didDiscover stops the scan once it connects.
    if (autoConnect && m.state() == ManagerState::PoweredOn) call([&] { m.scanForPeripherals({}, true); });
  }
  void didDiscover(CentralManager& m, std::shared_ptr<Peripheral> p, const std::string& name, int) override {
    check("discover");
    discovered.push_back(name);
    discoveredIds.push_back(p->identifier());
    last = p;
    // Only the first name containing RBP is taken. Later reports are still recorded but ignored
    // because peripheral is already set.
    if (autoConnect && name.find("RBP") != std::string::npos && !peripheral) {
      peripheral = p;
      call([&] {
        m.connect(p);
        m.stopScan();
      });
    }
  }
  void didConnect(CentralManager&, Peripheral& p) override {
    check("connect");
    events.push_back("connect");
    call([&] {
      // shared_from_this needs the client to be owned by a shared_ptr, which make guarantees.
      p.setDelegate(shared_from_this());
      p.discoverServices();
    });
  }
  void didFailToConnect(CentralManager&, Peripheral&, const Error* e) override {
    check("fail");
    events.push_back(std::string("fail") + (e ? " error" : ""));
  }
  void didDisconnect(CentralManager&, Peripheral&, const Error* e) override {
    check("disconnect");
    events.push_back(std::string("disconnect") + (e ? " error" : ""));
  }
  void didDiscoverServices(Peripheral& p, const Error*) override {
    check("services");
    call([&] {
      for (auto& s : p.services()) p.discoverCharacteristics(*s);
    });
  }
  void didDiscoverCharacteristics(Peripheral& p, Service& s, const Error*) override {
    check("characteristics");
    call([&] {
      // Subscribes to all four characteristics, write-only ones included, so two subscriptions are
      // refused. ready() counts all four answers, refused or not.
      for (auto& c : s.characteristics()) p.setNotifyValue(true, *c);
    });
  }
  void didUpdateNotificationState(Peripheral&, Characteristic& c, const Error* e) override {
    check("notification state");
    // Keyed by uuid, so a later answer for the same characteristic replaces the earlier one.
    notifyStates[c.uuid()] = e ? "error" : (c.isNotifying() ? "on" : "off");
  }
  void didUpdateValue(Peripheral&, Characteristic& c, const Error* e) override {
    check("value");
    if (e) return;
    // Each value is stamped with the simulated clock so the timing test can check frame spacing.
    notes.push_back({fnd::now(), c.uuid(), hex(c.value())});
    // Only a value starting with this prefix gets the acknowledgement. Setting ackResults to false
    // leaves results unacknowledged.
    if (ackResults && hex(c.value()).starts_with("aaaa020f0106")) writeAll(kAck);
  }

  // Writes a command to every characteristic, as the driver does.
  void writeAll(std::string_view commandHex) {
    call([&] {
      // peripheral is dereferenced without a check, so only a client that has connected may call
      // this. Each command goes to all four characteristics, and the meter must still count it
      // once.
      for (auto& s : peripheral->services())
        for (auto& c : s->characteristics()) peripheral->writeValueWithoutResponse(bytes(commandHex), *c);
    });
  }
  void startMeasuring() {
    writeAll(kStart1);
    writeAll(kStart2);
  }
  // Returns the first characteristic whose uuid starts with the prefix, or null. The uuids here
  // are upper case, so the prefixes must be too.
  Characteristic* characteristic(std::string_view uuidPrefix) {
    for (auto& s : peripheral->services())
      for (auto& c : s->characteristics())
        if (c->uuid().starts_with(uuidPrefix)) return c.get();
    return nullptr;
  }
  bool ready() const {
    return peripheral && peripheral->state() == PeripheralState::Connected && notifyStates.size() == 4;
  }
  std::vector<std::string> noteHexes() const {
    std::vector<std::string> out;
    for (auto& n : notes) out.push_back(n.hex);
    return out;
  }

  bool autoConnect = true;
  bool ackResults = true;
  bool inside = false;
  std::vector<std::string> reentered;
  std::unique_ptr<CentralManager> manager;
  std::shared_ptr<Peripheral> peripheral, last;
  std::vector<ManagerState> states;
  std::vector<std::string> discovered, discoveredIds, events;
  std::map<std::string, std::string> notifyStates;
  std::vector<Note> notes;

 private:
  // Records instead of failing at once, so the rest of the callback still runs.
  void check(const char* what) {
    if (inside) reentered.push_back(what);
  }
};

class BluetoothTest : public ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    // A fixed time zone keeps the meter's date fields stable. resetDeviceTimeZone makes the new TZ
    // take effect, and in TearDown it runs again after the guard restores TZ.
    zone = std::make_unique<EnvGuard>("TZ", "Asia/Shanghai");
    fnd::resetDeviceTimeZone();
  }
  void TearDown() override {
    // The message after << is evaluated only when the check fails, so front() is never reached on
    // an empty vector.
    for (auto& c : clients) EXPECT_TRUE(c->reentered.empty()) << c->reentered.front();
    clients.clear();
    ServicesTest::TearDown();
    zone.reset();
    fnd::resetDeviceTimeZone();
  }
  // Runs what is posted, and what that posts, without moving the clock.
  static void settle() {
    // Twenty drains are enough for the chain from state to scan, discover, connect, services,
    // characteristics and subscriptions to finish with the clock held.
    for (int i = 0; i < 20; ++i) drain();
  }
  std::shared_ptr<Client> client(bool autoConnect = true) {
    clients.push_back(Client::make(autoConnect));
    return clients.back();
  }
  // A client connected to the meter and subscribed to everything.
  std::shared_ptr<Client> connected() {
    sim::setMeterOn(true);
    auto c = client();
    settle();
    // EXPECT rather than ASSERT: the client is returned even when it is not ready, and the
    // caller's own checks then fail.
    EXPECT_TRUE(c->ready());
    return c;
  }

  std::unique_ptr<EnvGuard> zone;
  std::vector<std::shared_ptr<Client>> clients;
};

TEST_F(BluetoothTest, StateIsReportedOnTheLoopAndFollowsThePower) {
  auto c = client(false);
  EXPECT_TRUE(c->states.empty()) << "reported inside the constructor";
  EXPECT_EQ(c->manager->state(), ManagerState::Unknown);
  settle();
  EXPECT_EQ(c->states, std::vector{ManagerState::PoweredOn});

  // The power change reaches the delegate only after settle, never inside the sim call.
  sim::setPoweredOn(false);
  EXPECT_EQ(c->states.size(), 1u);
  settle();
  sim::setPoweredOn(true);
  settle();
  EXPECT_EQ(c->states, (std::vector{ManagerState::PoweredOn, ManagerState::PoweredOff, ManagerState::PoweredOn}));

  sim::setPoweredOn(false);
  auto late = client(false);
  settle();
  EXPECT_EQ(late->states, std::vector{ManagerState::PoweredOff});
  // A scan started while powered off is refused at once.
  late->manager->scanForPeripherals({}, false);
  EXPECT_FALSE(late->manager->isScanning());
}

TEST_F(BluetoothTest, ScanReportsMetersInRangeOncePerScanOrOnEveryAdvertisement) {
  struct Case {
    const char* name;
    bool meter;
    std::vector<std::string> filter;
    bool duplicates;
    size_t reports;  // over 3 seconds
  };
  const Case cases[] = {
      {"no meter in range", false, {}, true, 0},
      {"once per scan", true, {}, false, 1},
      {"every advertisement", true, {}, true, 4},
      {"filter on its service, any case", true, {"0000fff0-0000-1000-8000-00805f9b34fb"}, false, 1},
      {"filter on another service", true, {"0000180D-0000-1000-8000-00805F9B34FB"}, true, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case resets the simulator and finally drops its client, so neither meters nor managers
    // carry over into the next case.
    sim::reset();
    if (k.meter) sim::setMeterOn(true);
    auto c = client(false);
    settle();
    c->manager->scanForPeripherals(k.filter, k.duplicates);
    EXPECT_TRUE(c->discovered.empty()) << "reported inside the scan call";
    runFor(3);
    EXPECT_EQ(c->discovered.size(), k.reports);
    if (!c->discovered.empty()) {
      EXPECT_EQ(c->discovered.front(), "RBP-37A1");
    }
    // A new scan reports it again; a stopped one goes quiet at once, even what it had heard.
    c->discovered.clear();
    c->manager->scanForPeripherals(k.filter, false);
    c->manager->stopScan();
    runFor(3);
    EXPECT_TRUE(c->discovered.empty());
    clients.clear();
  }
}

TEST_F(BluetoothTest, AMeterSwitchedOnDuringAScanIsHeard) {
  auto c = client(false);
  settle();
  c->manager->scanForPeripherals({}, false);
  settle();
  EXPECT_TRUE(c->discovered.empty());
  sim::setMeterOn(true);
  settle();
  EXPECT_EQ(c->discovered, std::vector<std::string>{"RBP-37A1"});
}

TEST_F(BluetoothTest, ConnectsDiscoversTwoServicesAndSubscribes) {
  auto c = connected();
  EXPECT_EQ(c->events, std::vector<std::string>{"connect"});
  // Each service has a notify characteristic first and a write-without-response one second, which
  // is why two subscriptions are refused.
  ASSERT_EQ(c->peripheral->services().size(), 2u);
  for (auto& s : c->peripheral->services()) {
    ASSERT_EQ(s->characteristics().size(), 2u);
    EXPECT_TRUE(s->characteristics()[0]->properties() & PropertyNotify);
    EXPECT_TRUE(s->characteristics()[1]->properties() & PropertyWriteWithoutResponse);
  }
  // Subscribing to a characteristic that cannot notify is refused.
  std::map<std::string, std::string> want{{"0000FFE1-0000-1000-8000-00805F9B34FB", "on"},
                                          {"0000FFE2-0000-1000-8000-00805F9B34FB", "error"},
                                          {"0000FFF1-0000-1000-8000-00805F9B34FB", "on"},
                                          {"0000FFF2-0000-1000-8000-00805F9B34FB", "error"}};
  EXPECT_EQ(c->notifyStates, want);
  // The same device object and identifier for every discovery and every manager.
  auto other = client(false);
  settle();
  EXPECT_EQ(c->peripheral->name(), "RBP-37A1");
  EXPECT_FALSE(c->peripheral->identifier().empty());
  // After the disconnect the meter advertises again. Both managers scan, and other must report the
  // same identifier c connected to.
  c->manager->cancelConnection(*c->peripheral);
  settle();
  EXPECT_EQ(c->events, (std::vector<std::string>{"connect", "disconnect"}));
  other->manager->scanForPeripherals({}, false);
  c->manager->scanForPeripherals({}, false);
  settle();
  ASSERT_EQ(other->discoveredIds.size(), 1u);
  EXPECT_EQ(other->discoveredIds[0], c->peripheral->identifier());
}

TEST_F(BluetoothTest, MeasurementConversationFramesAndTiming) {
  // The values for the next measurement; they appear inside the result frame, which is compared as
  // a whole hex string below.
  sim::setNextReading(137, 86, 73);
  auto c = connected();
  double t0 = fnd::now();
  c->startMeasuring();
  c->startMeasuring();  // the commands again, mid-measurement: still one measurement
  runFor(10);

  // 22 progress frames every 0.2 s, the result at 4.6 s, device info right after the acknowledge.
  ASSERT_EQ(c->notes.size(), 24u);
  std::vector<int> pressures;
  for (size_t i = 0; i < 22; ++i) {
    const auto& n = c->notes[i];
    // Progress frame i arrives 0.2 × (i + 1) s after the commands, so the first comes at 0.2 s and
    // the twenty-second at 4.4 s.
    EXPECT_NEAR(n.at - t0, 0.2 * (i + 1), 1e-4);
    EXPECT_EQ(n.characteristic, "0000FFF1-0000-1000-8000-00805F9B34FB");
    ASSERT_EQ(n.hex.size(), 26u);
    EXPECT_EQ(n.hex.substr(0, 12), "aaaa02080105");
    pressures.push_back(std::stoi(n.hex.substr(20, 2), nullptr, 16));
  }
  EXPECT_EQ(c->notes[0].hex, "aaaa02080105000000000d001d");  // byte 10: 167 / 12
  auto peak = std::max_element(pressures.begin(), pressures.end());
  EXPECT_EQ(*peak, 167);
  EXPECT_TRUE(std::is_sorted(pressures.begin(), peak + 1));
  EXPECT_TRUE(std::is_sorted(peak, pressures.end(), std::greater<>()));
  EXPECT_EQ(pressures.back(), 66);

  EXPECT_EQ(c->notes[22].hex, "aaaa020f01060000000000000000890056004940");
  EXPECT_NEAR(c->notes[22].at - t0, 4.6, 1e-4);
  // 2026-01-07 18:00 in Shanghai: 26-01-07, serial 1057 (0x0421).
  EXPECT_EQ(c->notes[23].hex, "aaaa020a0403010150" "1a0107" "0421" "ac");
  EXPECT_NEAR(c->notes[23].at - t0, 4.8, 1e-4);
  EXPECT_FALSE(sim::measuring());

  // A second acknowledge gets nothing; a new pair of commands starts a new measurement.
  c->writeAll(kAck);
  runFor(2);
  EXPECT_EQ(c->notes.size(), 24u);
  c->startMeasuring();
  // 0.3 s is enough for the first progress frame at 0.2 s, hence one more note.
  runFor(0.3);
  EXPECT_EQ(c->notes.size(), 25u);
}

TEST_F(BluetoothTest, EachCommandCountsOnceAndOnlyInOrder) {
  struct Case {
    const char* name;
    std::vector<const char*> commands;
    size_t frames;  // within 10 s, without acknowledging
  };
  // A run starts only when kStart1 is followed by kStart2; another write in between does not undo
  // it. 23 frames are 22 progress frames plus the result, and with no acknowledgement no info
  // frame follows.
  const Case cases[] = {
      {"both commands", {kStart1, kStart2}, 23},
      {"second alone", {kStart2}, 0},
      {"second before first", {kStart2, kStart1}, 0},
      {"an acknowledge while idle", {kAck}, 0},
      {"something else between", {kStart1, "CCCC0203", kStart2}, 23},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    sim::reset();
    clients.clear();
    auto c = connected();
    // Turned off after connecting and before any command, so no result is ever acknowledged.
    c->ackResults = false;
    for (auto* cmd : k.commands) c->writeAll(cmd);
    runFor(10);
    EXPECT_EQ(c->notes.size(), k.frames);
  }
}

TEST_F(BluetoothTest, ReadsNeverReplayAFrame) {
  auto c = connected();
  c->startMeasuring();
  runFor(10);
  auto* measure = c->characteristic("0000FFF1");
  ASSERT_NE(measure, nullptr);
  // After the run, the characteristic holds the last notified frame.
  EXPECT_EQ(hex(measure->value()).substr(0, 12), "aaaa020a0403");
  size_t before = c->notes.size();
  // The reads run inside call, so a reply delivered synchronously would be recorded as reentry.
  c->call([&] {
    c->peripheral->readValue(*measure);
    c->peripheral->readValue(*c->characteristic("0000FFE1"));
  });
  settle();
  ASSERT_EQ(c->notes.size(), before + 2);
  // The read returns an empty value rather than the last frame again, and it also empties the
  // characteristic's stored value.
  EXPECT_EQ(c->notes[before].hex, "");
  EXPECT_EQ(c->notes[before + 1].hex, "64");
  EXPECT_EQ(measure->value(), "");
}

TEST_F(BluetoothTest, NotificationsOnlyWhileSubscribed) {
  auto c = connected();
  // Unsubscribing is reported back as "off" through didUpdateNotificationState.
  c->call([&] { c->peripheral->setNotifyValue(false, *c->characteristic("0000FFF1")); });
  settle();
  EXPECT_EQ(c->notifyStates["0000FFF1-0000-1000-8000-00805F9B34FB"], "off");
  c->startMeasuring();
  runFor(10);
  // sendFrame succeeds because the meter is connected, yet neither the measurement frames nor this
  // frame reach the client.
  EXPECT_TRUE(sim::sendFrame("aaaa02"));
  settle();
  EXPECT_TRUE(c->notes.empty());
}

TEST_F(BluetoothTest, SendFrameDeliversRawBytesToTheConnectedMeter) {
  EXPECT_FALSE(sim::sendFrame("aaaa02080105000000000d001d")) << "no meter connected";
  auto c = connected();
  struct Case {
    const char* hex;
    bool ok;
    const char* delivered;
  };
  // Empty, odd-length and non-hex input is refused. Spaces are dropped, case is folded, and
  // several frames sent together arrive as one value.
  const Case cases[] = {
      {"", false, nullptr},
      {"abc", false, nullptr},
      {"zz", false, nullptr},
      {"AA AA 02", true, "aaaa02"},
      // two frames in one value stay one value
      {"aaaa02080105000000000d001d" "aaaa020f01060000000000000000890056004940", true,
       "aaaa02080105000000000d001daaaa020f01060000000000000000890056004940"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.hex);
    c->notes.clear();
    EXPECT_EQ(sim::sendFrame(k.hex), k.ok);
    EXPECT_TRUE(c->notes.empty()) << "delivered inside the call";
    settle();
    if (k.delivered) {
      ASSERT_EQ(c->notes.size(), 1u);
      EXPECT_EQ(c->notes[0].hex, k.delivered);
    } else {
      EXPECT_TRUE(c->notes.empty());
    }
  }
}

TEST_F(BluetoothTest, LosingTheMeterOrTheRadioMidMeasurementDisconnects) {
  struct Case {
    const char* name;
    std::function<void()> lose, restore;
    std::vector<ManagerState> states;
  };
  const Case cases[] = {
      {"meter off", [] { sim::setMeterOn(false); }, [] { sim::setMeterOn(true); }, {ManagerState::PoweredOn}},
      {"Bluetooth off", [] { sim::setPoweredOn(false); }, [] { sim::setPoweredOn(true); },
       {ManagerState::PoweredOn, ManagerState::PoweredOff, ManagerState::PoweredOn}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    sim::reset();
    clients.clear();
    auto c = connected();
    c->startMeasuring();
    // 1.1 s covers the progress frames at 0.2, 0.4, 0.6, 0.8 and 1.0 s: five.
    runFor(1.1);
    size_t heard = c->notes.size();
    EXPECT_EQ(heard, 5u);
    k.lose();
    // The loss takes effect at once, before any settle: the measurement stops and sendFrame fails.
    EXPECT_FALSE(sim::measuring());
    EXPECT_FALSE(sim::sendFrame("aaaa02"));
    runFor(5);
    EXPECT_EQ(c->notes.size(), heard);
    // The disconnect is reported once, with an error.
    EXPECT_EQ(c->events, (std::vector<std::string>{"connect", "disconnect error"}));
    EXPECT_EQ(c->peripheral->state(), PeripheralState::Disconnected);
    // Writes to the lost meter go nowhere.
    c->startMeasuring();
    k.restore();
    settle();
    EXPECT_EQ(c->states, k.states);
    // The meter advertises again and can be connected anew.
    c->discovered.clear();
    c->manager->scanForPeripherals({}, false);
    settle();
    EXPECT_EQ(c->discovered, std::vector<std::string>{"RBP-37A1"});
    // Reconnects the same peripheral object. No frames follow because no new start commands are
    // written.
    c->manager->connect(c->peripheral);
    settle();
    EXPECT_EQ(c->events.back(), "connect");
    runFor(10);
    EXPECT_EQ(c->notes.size(), heard);
  }
}

TEST_F(BluetoothTest, ConnectingToAMeterThatIsGoneOrTakenFails) {
  sim::setMeterOn(true);
  auto c = client(false);
  settle();
  c->manager->scanForPeripherals({}, false);
  settle();
  ASSERT_TRUE(c->last);
  sim::setMeterOn(false);
  // The meter vanished between discovery and this call, so the connect fails with an error.
  c->manager->connect(c->last);
  settle();
  sim::setMeterOn(true);
  // A second client takes the meter, so the next connect attempt fails as well.
  auto taker = client();
  settle();
  ASSERT_TRUE(taker->ready());
  c->manager->connect(c->last);
  settle();
  EXPECT_EQ(c->events, (std::vector<std::string>{"fail error", "fail error"}));
  EXPECT_EQ(c->last->state(), PeripheralState::Disconnected);
}

TEST_F(BluetoothTest, TwoMetersHaveTheirOwnIdentifiersAndConversations) {
  sim::setMeterOn(true);
  // With a second meter present, a connects to RBP-37A1, and b, scanning afterwards, hears only
  // RBP-9.
  sim::addMeter("RBP-9");
  auto a = client();
  settle();
  ASSERT_TRUE(a->ready());
  EXPECT_EQ(a->peripheral->name(), "RBP-37A1");
  auto b = client(false);
  settle();
  b->manager->scanForPeripherals({}, false);
  settle();
  // The connected meter no longer advertises.
  ASSERT_EQ(b->discovered, std::vector<std::string>{"RBP-9"});
  EXPECT_NE(b->discoveredIds[0], a->peripheral->identifier());
  // Turning autoConnect on and scanning again lets b run the same connect chain that a ran.
  b->autoConnect = true;
  b->manager->scanForPeripherals({}, false);
  settle();
  ASSERT_TRUE(b->ready());

  sim::setNextReading(120, 80, 60);
  a->startMeasuring();
  runFor(2);
  sim::setNextReading(140, 90, 70);
  b->startMeasuring();
  runFor(10);
  ASSERT_EQ(a->notes.size(), 24u);
  ASSERT_EQ(b->notes.size(), 24u);
  // Each result frame carries the reading set just before that client's own commands, and the two
  // info frames differ, so the meters do not share a conversation.
  EXPECT_EQ(a->notes[22].hex.substr(26, 12), "00780050003c");
  EXPECT_EQ(b->notes[22].hex.substr(26, 12), "008c005a0046");
  EXPECT_EQ(a->notes[23].hex.substr(24, 4), "0421");
  EXPECT_EQ(b->notes[23].hex.substr(24, 4), "0422");
}

TEST_F(BluetoothTest, DroppingTheManagerEndsItsConnectionAndTheMeterAdvertisesAgain) {
  auto a = connected();
  a->startMeasuring();
  runFor(1);
  auto b = client(false);
  settle();
  b->manager->scanForPeripherals({}, true);
  runFor(2);
  // A connected meter does not advertise, so b hears nothing even with duplicates allowed.
  EXPECT_TRUE(b->discovered.empty());
  auto keep = a->peripheral;
  // Destroying the manager disconnects at once and stops the measurement, and the meter advertises
  // again within 0.5 s.
  a->manager.reset();
  EXPECT_FALSE(sim::measuring());
  EXPECT_EQ(keep->state(), PeripheralState::Disconnected);
  runFor(0.5);
  EXPECT_EQ(b->discovered, std::vector<std::string>{"RBP-37A1"});
  // Nothing reaches the dropped manager's delegate any more.
  EXPECT_EQ(a->events, std::vector<std::string>{"connect"});
  // Its peripheral object outlives it harmlessly.
  a->call([&] { keep->discoverServices(); });
  settle();
}

TEST_F(BluetoothTest, DroppingTheManagerInsideItsOwnEventIsSafe) {
  sim::setMeterOn(true);
  // Dropper owns its manager and destroys it inside didDiscover. With duplicates on, the count
  // staying at 1 shows that no later report reaches it.
  struct Dropper : CentralManagerDelegate {
    std::unique_ptr<CentralManager> manager;
    int discovered = 0;
    void didUpdateState(CentralManager& m) override { m.scanForPeripherals({}, true); }
    void didDiscover(CentralManager&, std::shared_ptr<Peripheral>, const std::string&, int) override {
      ++discovered;
      manager.reset();
    }
  };
  auto d = std::make_shared<Dropper>();
  d->manager = std::make_unique<CentralManager>(d);
  runFor(3);
  EXPECT_EQ(d->discovered, 1);
  EXPECT_FALSE(d->manager);
}

// A driver that is a view (held by its screen) delegates for its own manager and peripheral: they
// must not keep it alive, and its going ends the connection mid-measurement without a crash.
TEST_F(BluetoothTest, AViewDelegateGoesWithItsOwnerMidMeasurement) {
  // The manager gets a DelegateRef to this and the peripheral gets the raw pointer. The expired
  // weak_ptr below shows that neither keeps the view alive.
  struct ViewDriver : ui::View, CentralManagerDelegate, PeripheralDelegate {
    std::unique_ptr<CentralManager> manager =
        std::make_unique<CentralManager>(ui::DelegateRef<CentralManagerDelegate>(this));
    std::shared_ptr<Peripheral> meter;
    int values = 0;
    void didUpdateState(CentralManager& m) override {
      if (m.state() == ManagerState::PoweredOn) m.scanForPeripherals({}, true);
    }
    void didDiscover(CentralManager& m, std::shared_ptr<Peripheral> p, const std::string&, int) override {
      meter = p;
      m.connect(p);
      m.stopScan();
    }
    void didConnect(CentralManager&, Peripheral& p) override {
      p.setDelegate(this);
      p.discoverServices();
    }
    void didDiscoverServices(Peripheral& p, const Error*) override {
      for (auto& s : p.services()) p.discoverCharacteristics(*s);
    }
    void didDiscoverCharacteristics(Peripheral& p, Service& s, const Error*) override {
      for (auto& c : s.characteristics()) {
        p.setNotifyValue(true, *c);
        // Both start commands are written to every characteristic in the same callback that
        // subscribes to it.
        p.writeValueWithoutResponse(bytes(kStart1), *c);
        p.writeValueWithoutResponse(bytes(kStart2), *c);
      }
    }
    void didUpdateValue(Peripheral&, Characteristic&, const Error*) override { ++values; }
  };
  sim::setMeterOn(true);
  auto driver = std::make_shared<ViewDriver>();
  settle();
  runFor(1.1);
  EXPECT_TRUE(sim::measuring());
  EXPECT_GT(driver->values, 0);
  std::weak_ptr<ViewDriver> gone = driver;
  sim::sendFrame("aaaa02");  // an event still queued when it goes
  driver.reset();
  EXPECT_TRUE(gone.expired());
  // Destroying the view ends the measurement at once.
  EXPECT_FALSE(sim::measuring());
  runFor(10);
  auto next = client();
  settle();
  EXPECT_TRUE(next->ready()) << "the meter advertises again";
}

}  // namespace

}  // namespace bluetooth_test
