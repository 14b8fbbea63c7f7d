// Key presses for a program's "--keys" one after another from a frame on:
//
//   KeyScript k(20);
//   k.enter().press("ArrowUp", 15).hold({"ArrowDown"}, 25).type("kael");
//   game.run({"--keys", k.keys(), "--frames", std::to_string(k.at() + 10)});
//   k.mark("menu");  // k.at("menu"): the frame reached when it was marked
//
// `gap` is the wait after a press: long enough for the sample's pages to be
// shown whole before the next press turns them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace lumo::test {

class KeyScript {
 public:
  explicit KeyScript(std::uint32_t first) : at_(first) {}

  KeyScript& press(std::string_view key, std::uint32_t gap = 20) {
    add(fmt::format("{}:key:{}", at_, key));
    at_ += gap;
    return *this;
  }
  KeyScript& enter(int times = 1, std::uint32_t gap = 20) {
    for (int k = 0; k < times; ++k) press("Enter", gap);
    return *this;
  }
  // Keys held down together for `frames` frames, then five frames of rest.
  KeyScript& hold(std::initializer_list<std::string_view> keys, std::uint32_t frames) {
    for (const std::string_view key : keys) add(fmt::format("{}-{}:key:{}", at_, at_ + frames - 1, key));
    at_ += frames + 5;
    return *this;
  }
  // A key held for `frames` frames as a window system's autorepeat may send
  // it: every 10 frames it is released and pressed again within one frame.
  KeyScript& hold_repeating(std::string_view key, std::uint32_t frames) {
    for (std::uint32_t from = 0; from < frames; from += 10)
      add(fmt::format("{}-{}:key:{}", at_ + from, at_ + std::min(from + 10, frames) - 1, key));
    at_ += frames + 5;
    return *this;
  }
  KeyScript& type(std::string_view text) {
    add(fmt::format("{}:text:{}", at_, text));
    at_ += 15;
    return *this;
  }
  KeyScript& wait(std::uint32_t frames) {
    at_ += frames;
    return *this;
  }
  KeyScript& until(std::uint32_t frame) {
    if (frame > at_) at_ = frame;
    return *this;
  }

  // The frame the script has reached, named: a run that ends there shows
  // what the player sees at that point of the script.
  KeyScript& mark(std::string_view name) {
    marks_.emplace_back(name, at_);
    return *this;
  }

  std::uint32_t at() const { return at_; }
  // The frame of a mark; 0 for a name never marked.
  std::uint32_t at(std::string_view name) const {
    for (const auto& [mark, frame] : marks_)
      if (mark == name) return frame;
    return 0;
  }
  const std::string& keys() const { return keys_; }

 private:
  void add(const std::string& item) { keys_ += (keys_.empty() ? "" : ",") + item; }

  std::uint32_t at_;
  std::string keys_;
  std::vector<std::pair<std::string, std::uint32_t>> marks_;
};

}  // namespace lumo::test
