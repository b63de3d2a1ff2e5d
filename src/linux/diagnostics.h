// One line on standard error per fault the user should know the cause of.
#pragma once

#include <string>
#include <string_view>

namespace tovrime {

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  // `line` without the program's name and without a line end.
  virtual void report(std::string_view line) = 0;
};

// "program: line\n" on descriptor 2, in one write. A failing write is dropped: the report
// that the line explains goes on regardless.
class StderrDiagnostics final : public Diagnostics {
 public:
  explicit StderrDiagnostics(std::string_view program) : program_(program) {}
  void report(std::string_view line) override;

 private:
  std::string program_;
};

// "strerror(error)", for the lines above.
std::string errorText(int error);

}  // namespace tovrime
