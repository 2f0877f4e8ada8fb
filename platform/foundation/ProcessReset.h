#pragma once
// Process-wide objects (the standard defaults, the notification centre, service states, caches,
// appearance, guards) register how to go back to what a new process finds; resetProcess() runs
// every hook. Test fixtures call it around each case, so no case sees what another left behind
// and no fixture has to know the list.
//
// Hooks run from the highest layer down (the app first, foundation last), so an upper layer's
// reset may still use the layers below it. Main thread only.
#include <functional>

namespace fnd {

enum class ResetLayer { App, Host, Services, Net, Widgets, UI, Render, Foundation };

// For a namespace-scope initialiser: `const bool registered = fnd::registerProcessReset(...);`.
bool registerProcessReset(ResetLayer layer, std::function<void()> hook);

void resetProcess();

}  // namespace fnd
