#include "support/no_descriptors.hpp"

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

namespace lumo::test {

NoFreeDescriptors::NoFreeDescriptors() {
  // The sanitizer checks a virtual call on a type it has not seen yet with a
  // pipe of its own: the formatting library's buffer, which the messages of
  // the code under test use, is seen once here, while a pipe can still be made.
  (void)fmt::format("{}", std::string(600, '.'));
  if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
  int highest = 2;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    try {
      highest = std::max(highest, std::stoi(e.path().filename().string()));
    } catch (...) {
    }
  }
  rlimit low = saved_;
  low.rlim_cur = static_cast<rlim_t>(highest) + 1;
  if (::setrlimit(RLIMIT_NOFILE, &low) != 0) return;
  while (true) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      ok_ = errno == EMFILE;
      return;
    }
    fillers_.push_back(fd);
  }
}

NoFreeDescriptors::~NoFreeDescriptors() {
  for (const int fd : fillers_) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &saved_);
}

double process_cpu_ms() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

}  // namespace lumo::test
