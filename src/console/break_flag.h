// The keyboard break request (Ctrl+C), set asynchronously and acted on between items.
#pragma once

namespace tovrime {

class BreakFlag {
 public:
  virtual ~BreakFlag() = default;
  // True while a break request waits; never clears it.
  [[nodiscard]] virtual bool pending() const = 0;
  // Clears the request and throws away keystrokes waiting in the terminal's input.
  virtual void acknowledge() = 0;
};

}  // namespace tovrime
