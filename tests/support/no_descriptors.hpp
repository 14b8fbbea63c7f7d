// Leaves this process without a free file descriptor, for tests of servers
// that run out of them: the soft limit comes down to the descriptors open now,
// and any gap below it is filled. Everything is given back on destruction.
#pragma once

#include <vector>

#include <sys/resource.h>

namespace lumo::test {

class NoFreeDescriptors {
 public:
  NoFreeDescriptors();
  ~NoFreeDescriptors();
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

  // Whether the limit came down and no descriptor is left.
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  std::vector<int> fillers_;
  bool ok_ = false;
};

// The processor time this process used so far (user and system), in milliseconds.
double process_cpu_ms();

}  // namespace lumo::test
