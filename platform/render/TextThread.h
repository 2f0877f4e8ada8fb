#pragma once
// A thread that measures text off the main loop. Each thread lays out text with fonts and a
// layout cache of its own (TextLayout.h), so what is measured here is what the main thread would
// measure, and its layouts are never drawn: a screen measures on this thread and draws its own.
#include <cstddef>
#include <functional>

namespace gfx {

// Runs `work` on the text thread, after the blocks queued before it, then `done` on the main
// loop. A block dropped by the main loop unrun still ends its count.
void onTextThread(std::function<void()> work, std::function<void()> done);
// Opens the text thread's fonts ahead of its first work (the first text a thread lays out waits
// for its fonts), for a screen about to hand it text.
void prepareTextThread();
// Work handed to the text thread whose `done` has not run (or been dropped) yet.
std::size_t textWorkInFlight();

}  // namespace gfx
