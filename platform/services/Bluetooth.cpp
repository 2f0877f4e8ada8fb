/*
 * Simulates a Bluetooth central over one process-wide World of simulated devices, with delegate
 * callbacks posted to the main loop. Each CentralManager holds a shared State that the World
 * tracks weakly, and State keeps one Peripheral per device. Each Peripheral wraps a Link holding
 * its connection state, discovered services and delegate. Scans report advertising devices through
 * heard(). connect() moves a Link from Disconnected through Connecting to Connected and points the
 * device at it, and drop() undoes that and lets the device advertise again. The sim functions
 * change the World and feed results into these same paths.
 */
#include "services/Bluetooth.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "foundation/Date.h"
#include "foundation/ProcessReset.h"
#include "foundation/RunLoop.h"
#include "foundation/Weakly.h"
#include "services/SimulatedMeter.h"

namespace svc::ble {

namespace {

struct World {
  bool poweredOn = true;
  std::vector<std::shared_ptr<SimDevice>> devices;
  std::vector<std::weak_ptr<CentralManager::State>> managers;
  sim::Reading nextReading;
};

World& world() {
  static World w;
  return w;
}

// Compares byte by byte ignoring case, so "180d" matches "180D"; strings of different length never
// match, so a short and a long UUID form of one service differ here.
bool sameUuid(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

// One manager's side of one device: what the Peripheral object shows.
struct Link {
  std::weak_ptr<CentralManager::State> manager;
  // The Link holds its device strongly but its manager and Peripheral weakly; the device points
  // back at its connected Link only through a weak pointer.
  std::shared_ptr<SimDevice> device;
  std::weak_ptr<Peripheral> peripheral;
  PeripheralState state = PeripheralState::Disconnected;
  std::vector<std::shared_ptr<Service>> services;
  ui::DelegateRef<PeripheralDelegate> delegate;

  // These helpers let the posted blocks, which are not Link members, write a characteristic's
  // value and notify flag and a service's characteristic list.
  static void setValue(Characteristic& c, std::string v) { c.value_ = std::move(v); }
  static void setNotifying(Characteristic& c, bool on) { c.notifying_ = on; }
  static std::vector<std::shared_ptr<Characteristic>>& characteristicsOf(Service& s) { return s.characteristics_; }

  // Matches by object identity among this link's discovered services; null means the object is not
  // one of this link's, and callers then ignore the request.
  Characteristic* find(const Characteristic& c) {
    for (auto& s : services)
      for (auto& ch : s->characteristics_)
        if (ch.get() == &c) return ch.get();
    return nullptr;
  }
  // First characteristic whose UUID matches ignoring case; SimDevice::notify uses it to find the
  // device's notify characteristic.
  Characteristic* find(std::string_view uuid) {
    for (auto& s : services)
      for (auto& ch : s->characteristics_)
        if (sameUuid(ch->uuid(), uuid)) return ch.get();
    return nullptr;
  }

  // Posts a delegate call, made only while the manager and this peripheral still exist.
  void post(std::function<void(Peripheral&, PeripheralDelegate&, Link&)> call);
  // Ends the connection here and at the device, which advertises again.
  void drop();
};

struct CentralManager::State : std::enable_shared_from_this<CentralManager::State> {
  CentralManager* owner = nullptr;
  ui::DelegateRef<CentralManagerDelegate> delegate;
  ManagerState state = ManagerState::Unknown;
  bool scanning = false;
  bool allowDuplicates = false;
  // Bumped by every endScan, so discoveries posted during an earlier scan can be recognised as
  // stale when they run.
  unsigned scanGeneration = 0;
  std::vector<std::string> filter;
  std::vector<const SimDevice*> reported;  // this scan, without duplicates
  std::shared_ptr<fnd::Timer> advertTimer;
  // One Peripheral per device, so hearing a device again hands back the same Peripheral and Link.
  std::map<const SimDevice*, std::shared_ptr<Peripheral>> known;

  void post(std::function<void(CentralManager&, CentralManagerDelegate&)> call);
  std::shared_ptr<Peripheral> peripheralFor(const std::shared_ptr<SimDevice>& device,
                                            const std::shared_ptr<State>& self);
  void endScan();
  void heard(const std::shared_ptr<SimDevice>& device, const std::shared_ptr<State>& self, bool repeat);
};

namespace {

// Prunes expired entries, then returns strong references only to managers whose owner is still set
// (the destructor clears it first), so callers can use them while the World's list changes.
std::vector<std::shared_ptr<CentralManager::State>> liveManagers() {
  std::vector<std::shared_ptr<CentralManager::State>> out;
  auto& ms = world().managers;
  std::erase_if(ms, [](auto& w) { return w.expired(); });
  for (auto& w : ms)
    if (auto s = w.lock(); s && s->owner) out.push_back(s);
  return out;
}

// A device advertises only while in range, switched on, not linked to any manager and with the
// radio on; scanning and a pending connect both test this.
bool advertising(const SimDevice& d) { return d.inRange && d.on && !d.link.lock() && world().poweredOn; }

// A device starts advertising: every scanning manager hears it.
void advertise(const std::shared_ptr<SimDevice>& device) {
  if (!advertising(*device)) return;
  // repeat is false here, so a device already reported in this scan is not reported again, even
  // with duplicates allowed.
  for (auto& s : liveManagers()) s->heard(device, s, false);
}

}  // namespace

void CentralManager::State::post(std::function<void(CentralManager&, CentralManagerDelegate&)> call) {
  // The State is held weakly: if the manager is gone, its owner cleared or its delegate released
  // by the time the block runs, the call is skipped.
  fnd::dispatchMain([weak = weak_from_this(), call = std::move(call)] {
    auto s = weak.lock();
    if (!s || !s->owner) return;
    auto d = s->delegate.lock();
    if (!d) return;
    call(*s->owner, *d);
  });
}

std::shared_ptr<Peripheral> CentralManager::State::peripheralFor(const std::shared_ptr<SimDevice>& device,
                                                                 const std::shared_ptr<State>& self) {
  // operator[] inserts an empty pointer for a new device; the Peripheral and its Link are then
  // made together, the Link pointing back only weakly.
  auto& p = known[device.get()];
  if (!p) {
    auto link = std::make_shared<Link>();
    link->manager = self;
    link->device = device;
    p = std::shared_ptr<Peripheral>(new Peripheral(link));
    link->peripheral = p;
  }
  return p;
}

void CentralManager::State::endScan() {
  scanning = false;
  // The generation bump makes discoveries already posted stale, and clearing reported lets the
  // next scan report every device anew.
  ++scanGeneration;
  reported.clear();
  if (advertTimer) advertTimer->invalidate();
  advertTimer.reset();
}

void CentralManager::State::heard(const std::shared_ptr<SimDevice>& device, const std::shared_ptr<State>& self,
                                  bool repeat) {
  if (!scanning || !advertising(*device)) return;
  // With a filter, a device passes if any advertised UUID equals any filter UUID: filter {"180d"}
  // against advertised {"180A","180D"} matches.
  if (!filter.empty()) {
    bool match = std::any_of(filter.begin(), filter.end(), [&](const std::string& f) {
      return std::any_of(device->advertisedServices.begin(), device->advertisedServices.end(),
                         [&](const std::string& u) { return sameUuid(u, f); });
    });
    if (!match) return;
  }
  bool seen = std::find(reported.begin(), reported.end(), device.get()) != reported.end();
  // A seen device is reported again only by the repeat timer with duplicates allowed; a fresh
  // advertise of a seen device stays silent.
  if (seen && !(allowDuplicates && repeat)) return;
  if (!seen) reported.push_back(device.get());
  auto peripheral = peripheralFor(device, self);
  // The generation is taken now and the device held weakly, so the check in the posted block drops
  // a discovery from an ended scan or a removed device.
  unsigned generation = scanGeneration;
  std::weak_ptr<SimDevice> weakDevice = device;
  post([peripheral, generation, weakDevice, self = std::weak_ptr<State>(self)](CentralManager& m,
                                                                               CentralManagerDelegate& d) {
    auto s = self.lock();
    auto dev = weakDevice.lock();
    // A scan stopped (or restarted) meanwhile drops what it had heard.
    if (!s || !dev || !s->scanning || s->scanGeneration != generation) return;
    d.didDiscover(m, peripheral, dev->name, dev->rssi);
  });
}

void Link::post(std::function<void(Peripheral&, PeripheralDelegate&, Link&)> call) {
  // Reaches the Link through the weak Peripheral, then requires the manager to still have an owner
  // and the peripheral delegate to be alive; otherwise the call is dropped.
  std::weak_ptr<Peripheral> weak = peripheral;
  fnd::dispatchMain([weak, call = std::move(call)] {
    auto p = weak.lock();
    if (!p) return;
    auto m = p->link_->manager.lock();
    if (!m || !m->owner) return;
    auto d = p->link_->delegate.lock();
    if (!d) return;
    call(*p, *d, *p->link_);
  });
}

void Link::drop() {
  // A Disconnected link returns at once, so a second drop has no further effect.
  if (state == PeripheralState::Disconnected) return;
  state = PeripheralState::Disconnected;
  for (auto& s : services)
    for (auto& c : s->characteristics_) c->notifying_ = false;
  // Only the link the device points at releases it; a Connecting link is not yet on the device and
  // just changes its own state. The released device aborts any measurement and is offered to
  // scanning managers.
  if (device->link.lock().get() == this) {
    device->link.reset();
    device->abortMeasurement();
    advertise(device);
  }
}

// ---- Peripheral ----

Peripheral::Peripheral(std::shared_ptr<Link> link) : link_(std::move(link)) {}
Peripheral::~Peripheral() = default;

const std::string& Peripheral::identifier() const { return link_->device->identifier; }
std::optional<std::string> Peripheral::name() const { return link_->device->name; }
PeripheralState Peripheral::state() const { return link_->state; }
const std::vector<std::shared_ptr<Service>>& Peripheral::services() const { return link_->services; }
void Peripheral::setDelegate(ui::DelegateRef<PeripheralDelegate> delegate) { link_->delegate = std::move(delegate); }

void Peripheral::discoverServices() {
  // Connected is checked both now and when the block runs, since a disconnect can come in between.
  if (link_->state != PeripheralState::Connected) return;
  link_->post([](Peripheral& p, PeripheralDelegate& d, Link& link) {
    if (link.state != PeripheralState::Connected) return;
    // Discovered again: the same objects, so references held by the delegate stay good.
    if (link.services.empty())
      for (auto& layout : link.device->services) link.services.push_back(std::make_shared<Service>(layout.uuid));
    // Services are built from the device's layout only on the first discovery, and the delegate
    // always gets a null error here.
    d.didDiscoverServices(p, nullptr);
  });
}

void Peripheral::discoverCharacteristics(Service& service) {
  if (link_->state != PeripheralState::Connected) return;
  // Only a Service from this link's own list is accepted, held by shared pointer so it outlives
  // the posted block.
  std::shared_ptr<Service> target;
  for (auto& s : link_->services)
    if (s.get() == &service) target = s;
  if (!target) return;
  link_->post([target](Peripheral& p, PeripheralDelegate& d, Link& link) {
    if (link.state != PeripheralState::Connected) return;
    auto& chars = Link::characteristicsOf(*target);
    // Characteristics come from the device layout entry with the same UUID and are built only on
    // the first discovery.
    if (chars.empty())
      for (auto& layout : link.device->services)
        if (sameUuid(layout.uuid, target->uuid()))
          for (auto& c : layout.characteristics)
            chars.push_back(std::make_shared<Characteristic>(c.uuid, c.properties));
    d.didDiscoverCharacteristics(p, *target, nullptr);
  });
}

void Peripheral::setNotifyValue(bool enabled, Characteristic& characteristic) {
  if (link_->state != PeripheralState::Connected || !link_->find(characteristic)) return;
  // The block compares this pointer against the link's characteristics before using it, so one no
  // longer in the link is ignored.
  Characteristic* c = &characteristic;
  link_->post([c, enabled](Peripheral& p, PeripheralDelegate& d, Link& link) {
    if (link.state != PeripheralState::Connected || !link.find(*c)) return;
    // Without the notify property the delegate gets ErrorNotPermitted and the notifying flag stays
    // as it was.
    if (!(c->properties() & PropertyNotify)) {
      Error e{ErrorNotPermitted, "The request is not supported."};
      d.didUpdateNotificationState(p, *c, &e);
      return;
    }
    Link::setNotifying(*c, enabled);
    d.didUpdateNotificationState(p, *c, nullptr);
  });
}

void Peripheral::readValue(Characteristic& characteristic) {
  if (link_->state != PeripheralState::Connected || !link_->find(characteristic)) return;
  Characteristic* c = &characteristic;
  link_->post([c](Peripheral& p, PeripheralDelegate& d, Link& link) {
    if (link.state != PeripheralState::Connected || !link.find(*c)) return;
    if (!(c->properties() & PropertyRead)) {
      Error e{ErrorNotPermitted, "Reading is not permitted."};
      d.didUpdateValue(p, *c, &e);
      return;
    }
    // The value comes from the simulated device's readValue for this UUID and is stored before the
    // delegate is told.
    Link::setValue(*c, link.device->readValue(c->uuid()));
    d.didUpdateValue(p, *c, nullptr);
  });
}

void Peripheral::writeValueWithoutResponse(std::string bytes, Characteristic& characteristic) {
  if (link_->state != PeripheralState::Connected || !link_->find(characteristic)) return;
  // Unlike the other requests this is synchronous with no delegate callback; a characteristic
  // without the write-without-response property ignores the write.
  if (!(characteristic.properties() & PropertyWriteWithoutResponse)) return;
  // The meter acts at once; anything it says back comes later, on the clock or posted.
  link_->device->received(bytes);
}

// ---- CentralManager ----

CentralManager::CentralManager(ui::DelegateRef<CentralManagerDelegate> delegate) : s_(std::make_shared<State>()) {
  s_->owner = this;
  s_->delegate = std::move(delegate);
  world().managers.push_back(s_);
  // state stays Unknown until the posted block runs, so scan and connect called before then return
  // without effect.
  ManagerState first = world().poweredOn ? ManagerState::PoweredOn : ManagerState::PoweredOff;
  s_->post([first, weak = std::weak_ptr<State>(s_)](CentralManager& m, CentralManagerDelegate& d) {
    if (auto s = weak.lock()) s->state = first;
    d.didUpdateState(m);
  });
}

CentralManager::~CentralManager() {
  // Clearing owner first turns every block already posted for this manager into a no-op, since
  // both post functions check it.
  s_->owner = nullptr;
  s_->endScan();
  // Connections end quietly (nobody is left to tell), and their meters advertise again.
  for (auto& [device, p] : s_->known) p->link_->drop();
  std::erase_if(world().managers, [this](auto& w) { return w.lock() == s_; });
}

ManagerState CentralManager::state() const { return s_->state; }
bool CentralManager::isScanning() const { return s_->scanning; }

void CentralManager::scanForPeripherals(std::vector<std::string> serviceFilter, bool allowDuplicates) {
  if (!world().poweredOn || s_->state != ManagerState::PoweredOn) return;
  // A new scan ends the previous one first, so reported and the generation start fresh.
  s_->endScan();
  s_->scanning = true;
  s_->filter = std::move(serviceFilter);
  s_->allowDuplicates = allowDuplicates;
  // With duplicates allowed, a repeating timer in the common run loop modes hears every device
  // again each advertising interval, with repeat true so seen devices are reported again.
  if (allowDuplicates) {
    std::weak_ptr<State> weak = s_;
    s_->advertTimer = fnd::Timer::scheduled(
        sim::kAdvertisingInterval, true,
        fnd::weakly(weak, [](const auto& s, fnd::Timer&) {
          for (auto& d : world().devices) s->heard(d, s, true);
        }),
        fnd::RunLoopMode::Common);
  }
  // Devices already advertising are heard now; devices that start later reach this scan through
  // advertise().
  for (auto& d : world().devices) s_->heard(d, s_, false);
}

void CentralManager::stopScan() { s_->endScan(); }

void CentralManager::connect(std::shared_ptr<Peripheral> peripheral) {
  // Only peripherals created by this manager are accepted.
  if (!peripheral || peripheral->link_->manager.lock() != s_) return;
  if (!world().poweredOn || s_->state != ManagerState::PoweredOn) return;
  Link& link = *peripheral->link_;
  if (link.state != PeripheralState::Disconnected) return;
  // The link is Connecting at once and the outcome is decided on the main loop: if the device no
  // longer advertises then (out of range, off, or linked elsewhere), the connect fails with
  // ErrorNotConnected.
  link.state = PeripheralState::Connecting;
  s_->post([peripheral](CentralManager& m, CentralManagerDelegate& d) {
    Link& link = *peripheral->link_;
    if (link.state != PeripheralState::Connecting) return;  // cancelled meanwhile
    auto& dev = *link.device;
    if (!advertising(dev)) {
      link.state = PeripheralState::Disconnected;
      Error e{ErrorNotConnected, "The specified device is not available."};
      d.didFailToConnect(m, *peripheral, &e);
      return;
    }
    link.state = PeripheralState::Connected;
    // Pointing the device at this link stops its advertising and lets drop() and notify() find the
    // connection.
    dev.link = peripheral->link_;
    d.didConnect(m, *peripheral);
  });
}

void CentralManager::cancelConnection(Peripheral& peripheral) {
  Link& link = *peripheral.link_;
  if (link.manager.lock() != s_) return;
  // Also works on a Connecting link: drop() sets Disconnected, so the pending connect block does
  // nothing; only a fully up connection yields didDisconnect, with a null error.
  bool wasConnected = link.state == PeripheralState::Connected;
  link.drop();
  if (!wasConnected) return;
  auto p = peripheral.shared_from_this();
  s_->post([p](CentralManager& m, CentralManagerDelegate& d) { d.didDisconnect(m, *p, nullptr); });
}

// ---- the simulated radio ----

void SimDevice::notify(const std::string& bytes) {
  // Bytes reach the manager only while the link is Connected and its notify characteristic is
  // notifying; the value is set on the main loop just before didUpdateValue.
  auto l = link.lock();
  if (!l || l->state != PeripheralState::Connected) return;
  Characteristic* c = l->find(notifyCharacteristic);
  if (!c || !c->isNotifying()) return;
  l->post([c, bytes](Peripheral& p, PeripheralDelegate& d, Link& link) {
    if (!link.find(*c)) return;
    Link::setValue(*c, bytes);
    d.didUpdateValue(p, *c, nullptr);
  });
}

void SimDevice::disconnectLost() {
  auto l = link.lock();
  if (!l) return;
  // The Peripheral is taken before drop() so the manager can still be told; the error is
  // ErrorConnectionLost, unlike cancelConnection's null. A device with no link does nothing.
  auto p = l->peripheral.lock();
  l->drop();
  auto m = l->manager.lock();
  if (!m || !p) return;
  m->post([p](CentralManager& mgr, CentralManagerDelegate& d) {
    Error e{ErrorConnectionLost, "The connection has timed out unexpectedly."};
    d.didDisconnect(mgr, *p, &e);
  });
}

namespace sim {

Reading nextReading() { return world().nextReading; }

void setPoweredOn(bool on) {
  auto& w = world();
  if (w.poweredOn == on) return;
  w.poweredOn = on;
  auto managers = liveManagers();
  // Powering off ends every link as a lost connection and stops every scan. Either way each live
  // manager gets its new state in a posted block, and state() reports the old value until it runs.
  if (!on) {
    for (auto& d : w.devices) d->disconnectLost();
    for (auto& m : managers) m->endScan();
  }
  ManagerState now = on ? ManagerState::PoweredOn : ManagerState::PoweredOff;
  for (auto& m : managers)
    m->post([now, weak = std::weak_ptr<CentralManager::State>(m)](CentralManager& mgr, CentralManagerDelegate& d) {
      if (auto s = weak.lock()) s->state = now;
      d.didUpdateState(mgr);
    });
}

bool poweredOn() { return world().poweredOn; }

namespace {
// First in-range device with the meter name; reset() takes devices out of range before clearing
// them.
std::shared_ptr<SimDevice> theMeter() {
  for (auto& d : world().devices)
    if (d->name == kMeterName && d->inRange) return d;
  return nullptr;
}
}  // namespace

void setMeterOn(bool on) {
  auto meter = theMeter();
  // With no meter, turning off does nothing and turning on creates one switched off, so the code
  // below turns it on and advertises it.
  if (!meter) {
    if (!on) return;
    meter = SimDevice::makeMeter(std::string(kMeterName), static_cast<int>(world().devices.size()));
    meter->on = false;
    world().devices.push_back(meter);
  }
  if (meter->on == on) return;
  meter->on = on;
  if (on)
    advertise(meter);
  else
    meter->disconnectLost();
}

bool meterOn() {
  auto m = theMeter();
  return m && m->on;
}

void addMeter(std::string name) {
  // Any name is accepted, so theMeter() finds this device only if the name equals kMeterName; it
  // is offered to scanning managers at once.
  auto meter = SimDevice::makeMeter(std::move(name), static_cast<int>(world().devices.size()));
  world().devices.push_back(meter);
  advertise(meter);
}

void setNextReading(int sys, int dia, int pulse) { world().nextReading = {sys, dia, pulse}; }

std::optional<std::string> bytesFromHex(std::string_view hex) {
  std::string digits;
  for (char c : hex) {
    if (c == ' ' || c == ':' || c == '-') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digits += c;
  }
  // Spaces, colons and dashes are skipped and other non-hex characters fail; an empty or odd digit
  // count fails. "0A:ff" gives digits "0Aff" and the bytes 0x0A and 0xFF.
  if (digits.empty() || digits.size() % 2) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < digits.size(); i += 2)
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

bool sendFrame(std::string_view hex) {
  auto bytes = bytesFromHex(hex);
  if (!bytes) return false;
  // The frame goes to the first device with a Connected link, and true is returned even when
  // notify() drops it because notifications are off.
  for (auto& d : world().devices) {
    auto l = d->link.lock();
    if (l && l->state == PeripheralState::Connected) {
      d->notify(*bytes);
      return true;
    }
  }
  return false;
}

bool measuring() {
  return std::any_of(world().devices.begin(), world().devices.end(),
                     [](auto& d) { return d->phase == SimDevice::Phase::Measuring; });
}

void reset() {
  auto& w = world();
  // Quietly: whatever a test left behind hears nothing more.
  for (auto& d : w.devices) {
    // Devices are taken out of range and unlinked directly, not through drop() or advertise(), so
    // no delegate call or advertisement follows.
    d->abortMeasurement();
    d->inRange = false;
    if (auto l = d->link.lock()) l->state = PeripheralState::Disconnected;
    d->link.reset();
  }
  w.devices.clear();
  w.poweredOn = true;
  w.nextReading = {};
  for (auto& m : liveManagers()) {
    m->endScan();
    // Scans end and the state is set synchronously, with no posted state update.
    m->state = ManagerState::PoweredOn;
  }
}

}  // namespace sim

namespace {
// Registered during static initialisation in the services reset layer, so a process reset runs
// sim::reset().
const bool bluetoothResetRegistered = fnd::registerProcessReset(fnd::ResetLayer::Services, [] { sim::reset(); });
}  // namespace

}  // namespace svc::ble
