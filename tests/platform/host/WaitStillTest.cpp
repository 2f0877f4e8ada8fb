// wait-still against each thing that keeps a screen from rest, on the pinned clock and the real one.
#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <ostream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Gate.h"
#include "HostTestSupport.h"
#include "TempHome.h"
#include "host/Script.h"
#include "net/HTTPClient.h"
#include "net/ImageLoader.h"
#include "ui/Animation.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"

namespace {

// Declared ahead so that Unrest::start can take the fixture before the fixture is defined.
class WaitStillTest;

// One kind of activity that keeps the screen from resting, paired with the test of whether that
// activity has finished.
struct Unrest {
  const char* name;
  // Motion takes time on the clock, which a pinned clock is moved through; work in flight takes
  // real time, and the pinned clock stays where it was.
  bool onTheClock;
  // Sets it going and gives back what holds once it is over.
  std::function<std::function<bool()>(WaitStillTest&)> start;
};

// Lets gtest print a parameter by its name rather than by its bytes.
void PrintTo(const Unrest& u, std::ostream* os) { *os << u.name; }

// The parameter is a tuple of an Unrest and whether the clock stays pinned; when it is false, the
// test switches to the real clock.
class WaitStillTest : public HostTest, public ::testing::WithParamInterface<std::tuple<Unrest, bool>> {
 protected:
  void TearDown() override {
    // The gate opens first, so any request handler still blocked in pass() can return; after that,
    // stopping the server and joining its thread cannot hang.
    looked->open();
    if (serving.joinable()) {
      server.stop();
      serving.join();
    }
    // The navigation controller is released before the base teardown.
    nav.reset();
    HostTest::TearDown();
  }

 public:
  using HostTest::headless;
  using HostTest::login;
  using HostTest::window;

  // A reply held until the wait has looked once: the host calls its frame hook between rounds.
  std::string slowAddress() {
    // The frame hook opens the gate once the wait has finished its first round, and only after
    // that does the handler reply, so the request is certain to be in flight when the wait starts.
    headless->setFrameHook([gate = looked] { gate->open(); });
    server.set_keep_alive_max_count(1);  // so stopping it does not wait for an idle connection
    server.Get("/slow", [gate = looked](const httplib::Request&, httplib::Response& res) {
      gate->pass();
      res.set_content("done", "text/plain");
    });
    // The system picks a free port on loopback, and the URL is built from it.
    const int port = server.bind_to_any_port("127.0.0.1");
    // Listening runs on its own thread, which TearDown joins.
    serving = std::thread([this] { server.listen_after_bind(); });
    return "http://127.0.0.1:" + std::to_string(port) + "/slow";
  }

  // A scroll view over the screen, ten screens tall.
  std::shared_ptr<ui::ScrollView> scroller() {
    auto s = std::make_shared<ui::ScrollView>(ui::Rect{0, 0, 375, 667});
    // Ten times the 667-point height, so the furthest offset is 6670 − 667 = 6003.
    s->setContentSize({375, 6670});
    window->addSubview(s);
    return s;
  }

  // A navigation controller in a key window of its own.
  std::shared_ptr<ui::NavigationController> navigation() {
    // Kept in members so the controller and its window outlive the start function and are released
    // in TearDown.
    nav = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
    navWindow = std::make_shared<ui::Window>();
    navWindow->setRootViewController(nav);
    navWindow->makeKeyAndVisible();
    return nav;
  }

  std::shared_ptr<Gate> looked = std::make_shared<Gate>();
  httplib::Server server;
  std::thread serving;
  TempHome home;
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<ui::Window> navWindow;
};

bool appeared(const std::shared_ptr<ui::ViewController>& vc) {
  return vc->appearanceState() == ui::AppearanceState::Appeared;
}

// Eleven kinds of unrest; each start returns a predicate that is false while the activity goes on
// and true once it is over.
const Unrest kUnrest[] = {
    {"Nothing", false, [](WaitStillTest&) { return std::function<bool()>([] { return true; }); }},
    {"RequestInFlight", false,
     [](WaitStillTest& t) {
       auto body = std::make_shared<std::string>();
       net::Request request;
       request.url = t.slowAddress();
       net::HTTPClient::shared().start(std::move(request),
                                       [body](const net::TaskPtr&, net::Response&& response, const net::Error*) {
                                         // The body is only set on the main queue, so the
                                         // predicate turns true only after the host has run the
                                         // dispatched block, not merely when the reply arrives.
                                         fnd::dispatchMain([body, text = response.body] { *body = text; });
                                       });
       return std::function<bool()>([body] { return *body == "done"; });
     }},
    {"ImageLoading", false,
     [](WaitStillTest& t) {
       // From the disk cache: no request, only the loader's thread reading and decoding.
       const std::string url = "http://127.0.0.1:9/big.png";
       auto& loader = net::ImageLoader::shared();
       std::filesystem::create_directories(loader.diskCacheDirectory());
       // A large image, so that reading and decoding it on the loader's thread take noticeable
       // time; the blue placeholder is what stays until that work is done.
       auto png = ui::Image::fromColor(ui::Color(1, 0, 0), {2000, 2000})->pngData();
       std::ofstream(loader.diskCachePath(url), std::ios::binary)
           .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
       auto placeholder = ui::Image::fromColor(ui::Color(0, 0, 1), {4, 4});
       auto view = std::make_shared<ui::ImageView>(ui::Rect{0, 0, 100, 100});
       t.window->addSubview(view);
       net::setImageWithURL(view, url, placeholder);
       return std::function<bool()>([view, placeholder] { return view->image() != placeholder; });
     }},
    {"Animation", true,
     [](WaitStillTest& t) {
       ui::animate(0.4, [&] { t.login->setFrame({20, 400, 120, 40}); });
       // Checked at the clock's current time, so under a pinned clock it stays false until the
       // wait has moved the clock past the 0.4 s.
       return std::function<bool()>([] { return !ui::animationsRunning(fnd::Clock::current().now()); });
     }},
    {"CompletionOnly", true,
     [](WaitStillTest&) {
       // Nothing changes, so nothing is drawn moving; the completion still comes at the end.
       auto done = std::make_shared<bool>(false);
       ui::animate(0.4, [] {}, [done](bool) { *done = true; });
       return std::function<bool()>([done] { return *done; });
     }},
    {"Deceleration", true,
     [](WaitStillTest& t) {
       auto s = t.scroller();
       // A 100-point flick upwards in 0.1 s; the offset must go past 300, so the deceleration, not
       // the drag, carries the content most of the way.
       t.headless->swipe({187, 500}, {187, 400}, 0.1, 4);
       return std::function<bool()>([s] { return !s->isDecelerating() && s->contentOffset().y > 300; });
     }},
    {"BounceBack", true,
     [](WaitStillTest& t) {
       auto s = t.scroller();
       // Dragging down at offset 0 pulls the content past its top; when it is done, it must have
       // bounced back to exactly 0.
       t.headless->swipe({187, 100}, {187, 400}, 0.3, 8);
       return std::function<bool()>([s] { return !s->isDecelerating() && s->contentOffset().y == 0; });
     }},
    {"ScrollToOffset", true,
     [](WaitStillTest& t) {
       auto s = t.scroller();
       s->setContentOffset({0, 1000}, true);
       return std::function<bool()>([s] { return !s->isScrollAnimating() && s->contentOffset().y == 1000; });
     }},
    {"Push", true,
     [](WaitStillTest& t) {
       auto nav = t.navigation();
       auto next = std::make_shared<ui::ViewController>();
       nav->pushViewController(next, true);
       return std::function<bool()>([nav, next] { return !nav->isTransitioning() && appeared(next); });
     }},
    {"Pop", true,
     [](WaitStillTest& t) {
       auto nav = t.navigation();
       auto root = nav->topViewController();
       // The push is not animated, so only the pop's transition is left to wait for, and done
       // means the root has appeared again.
       nav->pushViewController(std::make_shared<ui::ViewController>(), false);
       nav->popViewController(true);
       return std::function<bool()>([nav, root] { return !nav->isTransitioning() && appeared(root); });
     }},
    {"Presentation", true,
     [](WaitStillTest& t) {
       auto nav = t.navigation();
       auto modal = std::make_shared<ui::ViewController>();
       nav->presentViewController(modal, true);
       return std::function<bool()>([modal] { return appeared(modal); });
     }},
    {"Dismissal", true,
     [](WaitStillTest& t) {
       auto nav = t.navigation();
       auto modal = std::make_shared<ui::ViewController>();
       // Presented without animation and dismissed with it, so only the dismissal is left running.
       nav->presentViewController(modal, false);
       modal->dismissViewController(true);
       return std::function<bool()>([nav, modal] { return !modal->presentingViewController() && appeared(nav); });
     }},
};

TEST_P(WaitStillTest, ReturnsOnceTheScreenIsAtRest) {
  const auto& [unrest, pinned] = GetParam();
  if (!pinned) fnd::Clock::useRealClock();
  auto over = unrest.start(*this);
  // Nothing is already over at the start, so only the other kinds are checked to be still going.
  if (std::string(unrest.name) != "Nothing") {
    EXPECT_FALSE(over()) << "it is going on";
  }
  const double before = fnd::Clock::current().now();
  // The wait may take up to 30 s; r converts to success, and r.why says why it failed.
  auto r = headless->waitStill(30);
  EXPECT_TRUE(r) << r.why;
  EXPECT_TRUE(over());
  // A pinned clock must have moved forward for motion and must have stayed still for work in
  // flight; on the real clock, time is not checked.
  if (pinned && unrest.onTheClock) {
    EXPECT_GT(clock->now(), before) << "the clock moved through it";
  } else if (pinned) {
    EXPECT_EQ(clock->now(), before) << "replies are handled at the time they were asked for";
  }
}

// 11 kinds × 2 clocks give 22 tests, named for example AnimationPinned or
// RequestInFlightRealClock.
INSTANTIATE_TEST_SUITE_P(Unrest, WaitStillTest, ::testing::Combine(::testing::ValuesIn(kUnrest), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "Pinned" : "RealClock");
                         });

class WaitStillTimeoutTest : public HostTest {};

TEST_F(WaitStillTimeoutTest, WhatStillMovesAtTheTimeOutIsNamed) {
  // An animation that starts again as it ends never comes to rest.
  auto going = std::make_shared<bool>(true);
  auto again = std::make_shared<std::function<void()>>();
  *again = [this, going, weak = std::weak_ptr(again)] {
    if (!*going) return;
    // The alpha flips between 1.0 and 0.2 every 0.2 s, so an animation is always running when the
    // 0.3 s timeout comes.
    ui::animate(0.2, [&] { login->setAlpha(login->alpha() > 0.5f ? 0.2f : 1.0f); },
                [weak](bool) {
                  if (auto a = weak.lock()) (*a)();
                });
  };
  (*again)();
  auto r = headless->waitStill(0.3);
  *going = false;
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.why, "the screen was not at rest within 0.3 s: an animation running");

  // As a script step: the line and the reason, and nothing after it runs.
  *going = true;
  (*again)();
  std::ostringstream out, err;
  host::ScriptRunner runner(*headless, out, err, "t.script");
  // The run returns 1 on the failed wait, and the tap on the following line must never run, which
  // is why loginTaps stays at 0.
  EXPECT_EQ(runner.run("wait-still 0.2\ntap #loginBtn\n"), 1);
  *going = false;
  EXPECT_EQ(err.str(), "t.script:1: the screen was not at rest within 0.2 s: an animation running\n");
  EXPECT_EQ(loginTaps, 0);
}

}  // namespace
