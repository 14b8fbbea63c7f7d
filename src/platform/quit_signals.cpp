#include "platform/quit_signals.hpp"

#include <csignal>

#include <signal.h>
#include <unistd.h>

namespace lumo::platform {
namespace {

// The first signal's number, 0 before it. Written and read by the handlers and the loop.
volatile std::sig_atomic_t first_signal = 0;

struct sigaction earlier_term {};
struct sigaction earlier_int {};
struct sigaction earlier_alarm {};

// Ends the process as `sig` ends it by default. Only calls that are safe in
// a handler.
void end_now(int sig) {
  constexpr char said[] = "lumo : arrêt immédiat\n";
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, said, sizeof said - 1);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  sigset_t set;
  ::sigemptyset(&set);
  ::sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
  ::_exit(128 + sig);
}

void on_quit(int sig) {
  if (first_signal != 0) end_now(sig);
  first_signal = sig;
  ::alarm(QUIT_GRACE);
}

void on_alarm(int) { end_now(first_signal != 0 ? static_cast<int>(first_signal) : SIGTERM); }

void take(int sig, void (*handler)(int), struct sigaction* earlier) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(sig, &action, earlier);
}

}  // namespace

QuitSignals::QuitSignals() {
  first_signal = 0;
  // SDL takes these signals for a quit event only while they are left to
  // their defaults: taken here first, they stay ours.
  take(SIGALRM, on_alarm, &earlier_alarm);
  take(SIGTERM, on_quit, &earlier_term);
  take(SIGINT, on_quit, &earlier_int);
}

QuitSignals::~QuitSignals() {
  ::sigaction(SIGTERM, &earlier_term, nullptr);
  ::sigaction(SIGINT, &earlier_int, nullptr);
  ::alarm(0);
  ::sigaction(SIGALRM, &earlier_alarm, nullptr);
}

bool QuitSignals::requested() { return first_signal != 0; }

}  // namespace lumo::platform
