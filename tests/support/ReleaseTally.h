#pragma once
// Where the things a block captures are let go. A test gives each block a capture() to hold, a
// stand-in for a screen the block keeps alive. Every copy of a capture counts the thread it is
// let go on: a copy let go on a worker means the worker held the block, and whenever that copy
// happens to be the last, the screen dies off the main thread. Moved-from captures count nothing.
#include <atomic>
#include <memory>
#include <thread>

class ReleaseTally {
  struct Counts {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> made{0}, released{0}, letGoOffMain{0};
  };

 public:
  class Capture {
   public:
    Capture(const Capture&) = default;
    Capture(Capture&&) noexcept = default;
    Capture& operator=(const Capture&) = delete;
    Capture& operator=(Capture&&) = delete;
    ~Capture() {
      if (counts_ && std::this_thread::get_id() != counts_->mainThread) ++counts_->letGoOffMain;
    }

   private:
    friend class ReleaseTally;
    explicit Capture(std::shared_ptr<Counts> counts)
        : counts_(counts), screen_(new int(0), [counts](int* p) {
            delete p;
            ++counts->released;
          }) {}
    std::shared_ptr<Counts> counts_;
    std::shared_ptr<int> screen_;
  };

  ReleaseTally() : counts_(std::make_shared<Counts>()) {}

  Capture capture() {
    ++counts_->made;
    return Capture(counts_);
  }

  int made() const { return counts_->made; }
  // Screens gone: every copy of their capture let go.
  int released() const { return counts_->released; }
  bool allReleased() const { return released() == made(); }
  // Copies let go on a thread other than the one that made the tally.
  int letGoOffMain() const { return counts_->letGoOffMain; }

 private:
  std::shared_ptr<Counts> counts_;
};
