/*
 * Runs whole scripts through host::ScriptRunner against the headless host. It checks their effects
 * on the fixture's views and on the simulated photos, pedometer, Bluetooth meter and camera, as
 * well as the runner's exit code and error text. runScript gives each script a fresh runner that
 * writes to string streams and returns the code together with both streams. Exit code 0 means
 * every step ran, quit ended the run, or the window closed. 1 means a step failed, and the run
 * stopped there with "file:line:" at the start of the message. 2 means the script could not be
 * read or parsed, and then no step runs. Waiting steps move the host's clock, while replies from a
 * local HTTP server arrive from its own thread.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <thread>

#include <fstream>
#include <sstream>

#include "Gate.h"
#include "HostTestSupport.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "host/Script.h"
#include "net/HTTPClient.h"
#include "render/Bitmap.h"
#include "services/Bluetooth.h"
#include "services/Camera.h"
#include "services/CodeImages.h"
#include "services/Pedometer.h"
#include "services/Photos.h"

namespace {
struct RunResult {
  int code;
  std::string out, err;
};
}  // namespace

class ScriptRunnerTest : public HostTest {
 protected:
  RunResult runScript(const std::string& script) {
    std::ostringstream out, err;
    host::ScriptRunner runner(*headless, out, err, "t.script");
    int code = runner.run(script);
    return {code, out.str(), err.str()};
  }
};

TEST_F(ScriptRunnerTest, RunsEveryStepInOrder) {
  TempDir dir;
  {
    // A 4×3 bitmap saved as PNG gives the photo step a real picture file to accept.
    auto png = gfx::Bitmap::create(4, 3)->encodePNG();
    std::ofstream(dir / "meal.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                            std::streamsize(png.size()));
  }
  fnd::Json pushed;
  // The push step hands its JSON object to this hook, which keeps it for the check below.
  headless->setRemoteNotificationHook([&](const fnd::Json& p) { pushed = p; });
  auto r = runScript("# log in\n"
               "tap 登录\n"
               "tap #phone\n"
               "type 138 0000 0000\n"
               "return\n"
               "swipe 300 550 100 550\n"
               "wait 1.5\n"
               "wait-for 看得见 1\n"
               "push {\"type\":\"10\",\"cid\":\"3\"}\n"
               "photo " + (dir / "meal.png").string() + "\n"
               "shot " + (dir / "s.png").string() + "\n"
               "dump\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(loginTaps, 1);
  EXPECT_EQ(phone->text(), "138 0000 0000");
  EXPECT_EQ(returns, 1);
  EXPECT_EQ(panEnds, 1);
  EXPECT_EQ(pushed, (fnd::Json{{"type", "10"}, {"cid", "3"}}));
  EXPECT_TRUE(std::filesystem::exists(dir / "s.png"));
  ASSERT_FALSE(svc::Photos::pickable().empty());
  EXPECT_EQ(svc::Photos::pickable().front(), dir / "meal.png") << "the named photo comes first in the pickers";
  // The dump prints each view on its own line with its kind, #identifier, frame and quoted text.
  EXPECT_NE(r.out.find("    Button #loginBtn (20,100,120,40) \"登录\"\n"), std::string::npos) << r.out;
}

TEST_F(ScriptRunnerTest, AFailingStepStopsTheRunWithItsLine) {
  auto r = runScript("tap 登录\n\ntap 注册\ntap 登录\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "t.script:3: no visible view shows \"注册\"\n");
  EXPECT_EQ(loginTaps, 1) << "nothing after the failing step runs";

  auto timedOut = runScript("wait-for 任务 0.1\n");
  EXPECT_EQ(timedOut.code, 1);
  EXPECT_EQ(timedOut.err, "t.script:1: \"任务\" did not show within 0.1 s\n");

  TempDir dir;
  // A file with picture extension but text content, to test refusing by content rather than by
  // name.
  std::ofstream(dir / "notes.jpg") << "not a picture";
  auto missing = runScript("photo " + (dir / "missing.jpg").string() + "\n");
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "t.script:1: no such picture file: " + (dir / "missing.jpg").string() + "\n");
  auto notPicture = runScript("tap 登录\nphoto " + (dir / "notes.jpg").string() + "\ntap 登录\n");
  EXPECT_EQ(notPicture.code, 1);
  EXPECT_EQ(notPicture.err, "t.script:2: " + (dir / "notes.jpg").string() + " is not a PNG, JPEG or GIF picture\n");
  EXPECT_EQ(loginTaps, 2) << "the step after the refused photo does not run";
  // Neither refused photo step changed the pickable list, which still equals the samples.
  EXPECT_EQ(svc::Photos::pickable(), svc::Photos::samplePhotos());
}

TEST_F(ScriptRunnerTest, WaitForAnIdentifierWaitsForAVisibleViewWithIt) {
  // The register button is hidden until a tap on login shows it, a moment later on the clock.
  login->addAction(
      [this](ui::Control&) {
        // The timer runs on the host's clock, so the button is shown only once the script has
        // waited past 0.5 s.
        fnd::Timer::scheduled(0.5, false, [this](fnd::Timer&) { reg->setHidden(false); });
      },
      ui::ControlEvents::TouchUpInside);
  auto early = runScript("wait-for #registerBtn 0.1\n");
  EXPECT_EQ(early.code, 1) << "a hidden view does not count";
  EXPECT_EQ(early.err, "t.script:1: no visible view has the identifier #registerBtn within 0.1 s\n");

  // The 0.5 s wait after the tap lets the timer unhide the button before wait-for looks for it.
  auto r = runScript("tap #loginBtn\nwait 0.5\nwait-for #registerBtn 1\ntap #registerBtn\n");
  EXPECT_EQ(r.code, 0) << r.err;

  auto never = runScript("wait-for #noSuchView 0.1\ntap #loginBtn\n");
  EXPECT_EQ(never.code, 1);
  EXPECT_EQ(never.err, "t.script:1: no visible view has the identifier #noSuchView within 0.1 s\n");
  EXPECT_EQ(loginTaps, 1) << "nothing after the failing step runs";
}

// The window closed (its close button, SIGTERM) while a step waits: the run ends there, as at
// quit, instead of waiting on and running the rest.
TEST_F(ScriptRunnerTest, ClosingTheWindowEndsTheScriptInTheMiddleOfAWait) {
  int frames = 0;
  headless->setFrameHook([&] {
    // The frame hook runs between the rounds of a wait. Asking to stop on the third frame closes
    // the window in the middle of the 5 s wait-for.
    if (++frames == 3) headless->requestStop();
  });
  auto r = runScript("wait-for 不会出现的字 5\ntap #loginBtn\n");
  headless->setFrameHook(nullptr);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(loginTaps, 0) << "no step after the close runs";
}

// Replies arrive in real time; a script that must act on one waits for the requests to end.
TEST_F(ScriptRunnerTest, WaitIdleWaitsUntilTheRepliesHaveRun) {
  // The reply is held until wait-idle has looked once (the host calls its frame hook between the
  // rounds of a wait), so the step must wait for it.
  auto looked = std::make_shared<Gate>();
  // Each frame opens the gate. The server handler holds its reply at pass until that happens, so
  // the reply cannot come before wait-idle has looked once.
  headless->setFrameHook([looked] { looked->open(); });
  httplib::Server server;
  server.set_keep_alive_max_count(1);  // so stopping it does not wait for an idle connection
  server.Get("/slow", [looked](const httplib::Request&, httplib::Response& res) {
    looked->pass();
    res.set_content("done", "text/plain");
  });
  // The server gets any free port on the loopback address and serves on its own thread.
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  std::string body;
  login->addAction(
      [&](ui::Control&) {
        net::Request request;
        request.url = "http://127.0.0.1:" + std::to_string(port) + "/slow";
        net::HTTPClient::shared().start(std::move(request), [&](const net::TaskPtr&, net::Response&& response,
                                                                const net::Error*) {
          // The completion hands the body to the main queue, so body is set only when the run loop
          // runs that block. wait-idle has to see that block run before it returns.
          fnd::dispatchMain([&body, text = response.body] { body = text; });
        });
      },
      ui::ControlEvents::TouchUpInside);

  auto r = runScript("tap #loginBtn\nwait-idle 30\n");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(body, "done") << "the reply ran before the step ended";
  // With no request in flight, wait-idle returns at once, even with a 0.1 s timeout.
  EXPECT_EQ(runScript("wait-idle 0.1\n").code, 0) << "nothing in flight: at once";
  // Opened once more before stop, so that no handler stays blocked and join can return.
  looked->open();
  server.stop();
  serving.join();
}

TEST_F(ScriptRunnerTest, AScriptThatCannotBeReadRunsNothing) {
  auto r = runScript("tap 登录\nswipe 1 2\ntap 登录\nfly away\n");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(loginTaps, 0);
  EXPECT_NE(r.err.find("t.script:2: swipe needs four numbers"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("t.script:4: unknown command \"fly\""), std::string::npos) << r.err;
}

TEST_F(ScriptRunnerTest, QuitEndsTheRunSuccessfully) {
  // The tap after quit would fail if it ran, so code 0 shows that quit ended the run.
  auto r = runScript("tap 登录\nquit\ntap 不存在\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(loginTaps, 1);
}

TEST_F(ScriptRunnerTest, ScriptFilesAreReadFromDisk) {
  TempDir dir;
  {
    std::ofstream f(dir / "a.script");
    // CRLF line endings in the file must parse like plain line breaks.
    f << "tap #loginBtn\r\ntap #loginBtn\r\n";
  }
  std::ostringstream out, err;
  host::ScriptRunner runner(*headless, out, err, "a.script");
  EXPECT_EQ(runner.runFile(dir / "a.script"), 0) << err.str();
  EXPECT_EQ(loginTaps, 2);
  // An unreadable file is reported like an unparsable script, with code 2.
  EXPECT_EQ(runner.runFile(dir / "missing.script"), 2);
  EXPECT_NE(err.str().find("cannot read the script"), std::string::npos);
}

namespace {
// The pedometer's answer for [from, to), or -1 for an error.
int64_t pedometerSteps(double from, double to) {
  // The promise is filled from the query's callback with the step count, or with -1 when there is
  // no data.
  std::promise<int64_t> answer;
  svc::Pedometer().queryStepCount(from, to, [&](const svc::PedometerData* data, const svc::PedometerError*) {
    answer.set_value(data ? data->numberOfSteps : -1);
  });
  auto future = answer.get_future();
  // -2 means no answer came within 5 s, which keeps it apart from the -1 error answer.
  return future.wait_for(std::chrono::seconds(5)) == std::future_status::ready ? future.get() : -2;
}
}  // namespace

TEST_F(ScriptRunnerTest, StepsSetThePhonesCountsAndWhetherItCounts) {
  const double today = fnd::startOfDay(fnd::now());
  const auto day = *fnd::parseDate("20260105", "yyyyMMdd");
  // A bare count sets today's steps, and a date with a count sets that day's.
  auto r = runScript("steps 8000\nsteps 20260105 9000\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(pedometerSteps(today, fnd::addDays(today, 1)), 8000);
  EXPECT_EQ(pedometerSteps(day, fnd::addDays(day, 1)), 9000);

  // off makes step counting unavailable and queries answer with an error. on restores counting and
  // keeps the 8000 set earlier.
  r = runScript("steps off\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(svc::Pedometer::isStepCountingAvailable());
  EXPECT_EQ(pedometerSteps(today, fnd::addDays(today, 1)), -1);
  r = runScript("steps on\n");
  EXPECT_TRUE(svc::Pedometer::isStepCountingAvailable());
  EXPECT_EQ(pedometerSteps(today, fnd::addDays(today, 1)), 8000);

  // 20260230 has the right form but names no real day, so the parser accepts it and the runner
  // refuses it when the step runs, with code 1 and no later step run.
  r = runScript("steps 20260230 100\ntap 登录\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("t.script:1: no such date: 20260230"), std::string::npos) << r.err;
  EXPECT_EQ(loginTaps, 0);
}

namespace {
// Connects to the meter and subscribes to everything, recording what it notifies.
struct MeterListener : svc::ble::CentralManagerDelegate, svc::ble::PeripheralDelegate {
  std::unique_ptr<svc::ble::CentralManager> manager;
  std::shared_ptr<svc::ble::Peripheral> meter;
  std::vector<std::string> values;
  std::vector<svc::ble::ManagerState> states;
  // Every state is recorded so the test can see power changes. Scanning starts only on PoweredOn.
  void didUpdateState(svc::ble::CentralManager& m) override {
    states.push_back(m.state());
    if (m.state() == svc::ble::ManagerState::PoweredOn) m.scanForPeripherals({}, false);
  }
  // Takes the first peripheral found, stops scanning and connects to it.
  void didDiscover(svc::ble::CentralManager& m, std::shared_ptr<svc::ble::Peripheral> p, const std::string&,
                   int) override {
    meter = p;
    m.stopScan();
    m.connect(p);
  }
  void didConnect(svc::ble::CentralManager&, svc::ble::Peripheral& p) override {
    // keep is a weak reference to this listener, set by the test after make_shared, so the
    // peripheral can be given a shared delegate reference to the same object.
    p.setDelegate(ui::DelegateRef<PeripheralDelegate>(keep.lock()));
    p.discoverServices();
  }
  void didDiscoverServices(svc::ble::Peripheral& p, const svc::ble::Error*) override {
    for (auto& s : p.services()) p.discoverCharacteristics(*s);
  }
  void didDiscoverCharacteristics(svc::ble::Peripheral& p, svc::ble::Service& s, const svc::ble::Error*) override {
    // Subscribes to notifications on every characteristic of every discovered service.
    for (auto& c : s.characteristics()) p.setNotifyValue(true, *c);
  }
  void didUpdateValue(svc::ble::Peripheral&, svc::ble::Characteristic& c, const svc::ble::Error* e) override {
    // Only updates without an error are recorded, in the order they arrive.
    if (!e) values.push_back(c.value());
  }
  std::weak_ptr<MeterListener> keep;
};
}  // namespace

TEST_F(ScriptRunnerTest, MeterAndBluetoothCommandsDriveTheSimulatedMeter) {
  auto listener = std::make_shared<MeterListener>();
  listener->keep = listener;
  listener->manager = std::make_unique<svc::ble::CentralManager>(listener);
  // Before meter on there is no connected meter, so a frame step fails with code 1.
  auto r = runScript("meter frame aaaa02\n");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "t.script:1: no meter is connected\n");

  // meter on and a one-second wait let the listener scan, connect and subscribe. The frame's hex
  // bytes then arrive unchanged as one notified value.
  r = runScript("meter on\nwait 1\nmeter frame AA AA 02 08\nwait 0.1\n");
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(listener->meter);
  EXPECT_EQ(listener->values, std::vector<std::string>{std::string("\xAA\xAA\x02\x08", 4)});

  // The reading the next measurement ends with: 137 = 0x89, 86 = 0x56, 73 = 0x49.
  r = runScript("meter reading 137 86 73\n");
  ASSERT_EQ(r.code, 0) << r.err;
  for (auto& s : listener->meter->services())
    for (auto& c : s->characteristics()) {
      // The same two writes are sent, in order, to each characteristic of each service of the
      // meter.
      listener->meter->writeValueWithoutResponse(std::string("\xCC\xCC\x02\x03\x01\x01\x00\x01", 8), *c);
      listener->meter->writeValueWithoutResponse(std::string("\xCC\xCC\x02\x03\x01\x02\x00\x02", 8), *c);
    }
  // A long wait lets the measurement run to its end. Its return code is not checked.
  runScript("wait 6\n");
  ASSERT_FALSE(listener->values.empty());
  // Bytes 13 to 18 of the last value must hold the three readings as two-byte big-endian numbers,
  // matching the hex given above.
  EXPECT_EQ(listener->values.back().substr(13, 6), std::string("\x00\x89\x00\x56\x00\x49", 6));

  r = runScript("bluetooth off\nwait 0.1\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(listener->states.back(), svc::ble::ManagerState::PoweredOff);
  EXPECT_FALSE(svc::ble::sim::poweredOn());
  // bluetooth on runs before meter off in the same script, so the last recorded state is PoweredOn
  // while the meter is off.
  r = runScript("bluetooth on\nmeter off\nwait 0.1\n");
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(listener->states.back(), svc::ble::ManagerState::PoweredOn);
  EXPECT_FALSE(svc::ble::sim::meterOn());
}

TEST_F(ScriptRunnerTest, CameraHoldsAPictureToRunningSessions) {
  TempDir dir;
  {
    // A PNG holding a QR code of this text, which decoding must give back as the report.
    std::string png = svc::camera::qrCodePng("https://example.com/a");
    std::ofstream(dir / "code.png", std::ios::binary) << png;
    std::ofstream(dir / "notes.png") << "not a picture";
  }
  auto catcher = std::make_shared<CodeCatcher>();
  auto session = std::make_shared<svc::camera::CaptureSession>();
  session->addInput(svc::camera::CaptureDeviceInput::make(svc::camera::CaptureDevice::defaultVideoDevice()));
  auto output = std::make_shared<svc::camera::MetadataOutput>();
  session->addOutput(output);
  output->setDelegate(catcher);
  output->setMetadataObjectTypes({svc::camera::CodeType::QR});
  session->startRunning();

  // Relative to the working directory, as for shot and photo.
  auto cwd = std::filesystem::current_path();
  // The three runs use paths relative to the temporary directory. The old directory is restored
  // before any ASSERT could end the test early.
  std::filesystem::current_path(dir.path());
  auto r = runScript("camera code.png\nwait 0.1\n");
  auto missing = runScript("camera gone.png\n");
  auto notPicture = runScript("camera notes.png\n");
  std::filesystem::current_path(cwd);

  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(catcher->reports.size(), 1u);
  // A single report with one QR object whose text equals the encoded address.
  EXPECT_EQ(catcher->reports[0], (std::vector<svc::camera::MetadataObject>{{svc::camera::CodeType::QR, "https://example.com/a"}}));
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "t.script:1: no such picture file: gone.png\n");
  EXPECT_EQ(notPicture.code, 1);
  // camera's refusal of a non-picture names no formats, unlike photo's message.
  EXPECT_EQ(notPicture.err, "t.script:1: notes.png is not a picture\n");
  session->stopRunning();
}
