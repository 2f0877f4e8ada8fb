#pragma once
// Waiting for a screen's replies in a test: real time, while a manual clock stands still. Ends on
// the condition rather than after a quiet spell, so a test waits no longer than its replies take.
#include <algorithm>
#include <chrono>

#include "foundation/RunLoop.h"
#include "net/HTTPManager.h"
#include "net/ImageLoader.h"
#include "render/TextThread.h"

// Runs the main loop until no request but `held` is in flight, no picture is loading and the
// blocks the last replies queued have run. A reply's block may send the next request, so it goes
// on until all of that is quiet; false when `seconds` pass first.
inline bool settleReplies(int held = 0, double seconds = 10) {
  auto& loop = fnd::RunLoop::main();
  // The count of requests drops only once a reply's block is queued; a picture and text measured
  // off the main thread count until their blocks have run.
  auto quiet = [held] {
    return net::networkActivityCount() <= held && net::ImageLoader::shared().loadsInFlight() == 0 &&
           gfx::textWorkInFlight() == 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (!loop.runUntil(quiet, std::max(left, 0.0))) return false;
    loop.drain();
    if (quiet() && !loop.hasPosted()) return true;
  }
}
