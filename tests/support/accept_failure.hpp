// Servers that run out of file descriptors, for their tests: while an
// `AcceptFails` lives, every accept() of this process fails with the error the
// system gives when the process (EMFILE) or the whole system (ENFILE) has no
// descriptor left, and the connection waits in the listening socket's queue as
// it then does.
//
// The descriptors are not really used up: the sanitizers' own checks need
// descriptors of their own on every thread, and fail when none is left.
#pragma once

namespace lumo::test {

class AcceptFails {
 public:
  explicit AcceptFails(int error);
  ~AcceptFails();
  AcceptFails(const AcceptFails&) = delete;
  AcceptFails& operator=(const AcceptFails&) = delete;
};

// The processor time this process used so far (user and system), in milliseconds.
double process_cpu_ms();

}  // namespace lumo::test
