/*
 * A mutex-guarded event queue that limits what waits by count and by frame bytes, and is emptied
 * whole by a swap.
 */
#include "runtime/net/link.hpp"

#include <utility>

namespace lumo::net {

namespace {

// The endings the field must always learn of.
bool is_ending(const NetEvent& e) {
  return std::holds_alternative<event::Left>(e) || std::holds_alternative<event::Closed>(e) ||
         std::holds_alternative<event::RelayLost>(e);
}

}  // namespace

bool EventQueue::push(NetEvent e, std::size_t bytes) {
  std::lock_guard lock(mutex_);
  // Endings pass both limits, though their bytes still count; a refused event leaves the queue
  // unchanged.
  if (!is_ending(e) && (events_.size() >= MAX_QUEUED_EVENTS || bytes_ + bytes > MAX_QUEUED_EVENT_BYTES)) return false;
  events_.push_back(std::move(e));
  bytes_ += bytes;
  return true;
}

std::vector<NetEvent> EventQueue::take() {
  std::vector<NetEvent> out;
  std::lock_guard lock(mutex_);
  out.swap(events_);
  bytes_ = 0;
  return out;
}

}  // namespace lumo::net
