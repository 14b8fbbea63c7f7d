// Progress of an extraction: finished report lines and the fraction done.
#pragma once

#include <string>

namespace lumo::extract {

class Reporter {
 public:
  virtual ~Reporter() = default;
  // One finished report line. Called from the extracting thread only.
  virtual void line(std::string text) = 0;
  // The fraction of the work done, 0 to 1. Called from worker threads too, in
  // any order: a receiver keeps the largest value it has seen.
  virtual void progress(float fraction) = 0;
};

// Prints each line on the standard output; ignores fractions.
class ConsoleReporter final : public Reporter {
 public:
  void line(std::string text) override;
  void progress(float) override {}
};

}  // namespace lumo::extract
