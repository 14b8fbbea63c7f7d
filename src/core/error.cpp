/*
 * Renders an error and its chain of causes, from the outermost inward, either on one line or as a
 * report of several lines.
 */
#include "core/error.hpp"

#include <vector>

namespace lumo::core {

std::string Error::to_string() const {
  std::string out = message_;
  for (const Error* c = cause(); c != nullptr; c = c->cause()) {
    out += ": ";
    out += c->message();
  }
  return out;
}

std::string error_report(const Error& error) {
  std::string text = fmt::format("Error: {}\n", error.message());
  std::vector<const Error*> causes;
  // Gathered before printing because the layout depends on how many there are: a single cause gets
  // no number.
  for (const Error* c = error.cause(); c != nullptr; c = c->cause()) causes.push_back(c);
  if (!causes.empty()) text += "\nCaused by:\n";
  for (std::size_t i = 0; i < causes.size(); ++i)
    text += causes.size() == 1 ? fmt::format("    {}\n", causes[i]->message())
                               : fmt::format("    {}: {}\n", i, causes[i]->message());
  return text;
}

}  // namespace lumo::core
