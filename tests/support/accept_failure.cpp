#include "support/accept_failure.hpp"

#include <atomic>
#include <cerrno>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/socket.h>

namespace {

std::atomic<int> failing{0};

using AcceptFn = int (*)(int, sockaddr*, socklen_t*);
using Accept4Fn = int (*)(int, sockaddr*, socklen_t*, int);

template <typename Fn>
Fn next_definition(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// These stand in for the C library's accept functions in the programs that
// use `AcceptFails`; outside its life they hand over to the next definition
// (the sanitizer's, then the C library's).
extern "C" int accept(int fd, sockaddr* addr, socklen_t* len) {
  if (const int e = failing.load()) {
    errno = e;
    return -1;
  }
  static const auto real = next_definition<AcceptFn>("accept");
  return real(fd, addr, len);
}

extern "C" int accept4(int fd, sockaddr* addr, socklen_t* len, int flags) {
  if (const int e = failing.load()) {
    errno = e;
    return -1;
  }
  static const auto real = next_definition<Accept4Fn>("accept4");
  return real(fd, addr, len, flags);
}

namespace lumo::test {

AcceptFails::AcceptFails(int error) { failing.store(error); }

AcceptFails::~AcceptFails() { failing.store(0); }

double process_cpu_ms() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

}  // namespace lumo::test
