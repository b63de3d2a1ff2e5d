// The keyboard break request (Ctrl+Break, Ctrl+C), set asynchronously and acted on between items.
#pragma once

namespace tovrime {

class BreakFlag {
 public:
  // True while a break request waits; never clears it.
  [[nodiscard]] virtual bool pending() const = 0;
  // Clears the request and throws away keystrokes waiting in the keyboard's buffer.
  virtual void acknowledge() = 0;

 protected:
  ~BreakFlag() = default;
};

}  // namespace tovrime
