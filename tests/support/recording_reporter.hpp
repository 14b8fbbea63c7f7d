// A progress receiver for tests: keeps every line and every fraction in order.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "extract/reporter.hpp"

namespace lumo::test {

class RecordingReporter final : public extract::Reporter {
 public:
  void line(std::string text) override {
    std::lock_guard lock(mutex_);
    lines.push_back(std::move(text));
  }
  void progress(float fraction) override {
    std::lock_guard lock(mutex_);
    fractions.push_back(fraction);
  }

  std::vector<std::string> lines;
  std::vector<float> fractions;

 private:
  std::mutex mutex_;
};

}  // namespace lumo::test
