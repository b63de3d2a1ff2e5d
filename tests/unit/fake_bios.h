// A scripted INT 1Ah handler that records the registers it was called with.
#pragma once

#include <functional>
#include <vector>

#include "core/interrupt.h"

namespace tovrime::test {

class RecordingHandler final : public InterruptHandler {
 public:
  using Reply = std::function<void(Processor&)>;
  explicit RecordingHandler(std::vector<Reply> replies = {}) : replies_(std::move(replies)) {}

  void service(Processor& cpu) override {
    calls.push_back(cpu);
    if (calls.size() <= replies_.size()) {
      replies_[calls.size() - 1](cpu);
    }
  }

  std::vector<Processor> calls;  // the processor as each interrupt found it

 private:
  std::vector<Reply> replies_;  // one per call; calls beyond them leave the registers alone
};

// Replies as a PCI BIOS would give them.
inline RecordingHandler::Reply found(std::uint16_t location) {
  return [location](Processor& cpu) {
    cpu.bx = location;
    cpu.setAh(0);
    cpu.setCarry(false);
  };
}
inline RecordingHandler::Reply failed(std::uint16_t ax) {
  return [ax](Processor& cpu) {
    cpu.ax = ax;
    cpu.setCarry(true);
  };
}
inline RecordingHandler::Reply word(std::uint16_t value) {
  return [value](Processor& cpu) {
    cpu.ecx = (cpu.ecx & 0xFFFF0000U) | value;
    cpu.setAh(0);
    cpu.setCarry(false);
  };
}

}  // namespace tovrime::test
