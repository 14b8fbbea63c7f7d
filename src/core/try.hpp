// Propagation of std::expected errors without ceremony.
//
//   LUMO_TRY(write_header(out));             // returns the error, if any
//   LUMO_TRY_ASSIGN(auto size, read_u32(d, 4));  // declares `size` from the value
//
// The enclosing function returns a std::expected whose error type can be built
// from the error of the expression.
#pragma once

#include <expected>
#include <utility>

#define LUMO_CONCAT_INNER_(a, b) a##b
#define LUMO_CONCAT_(a, b) LUMO_CONCAT_INNER_(a, b)

#define LUMO_TRY(expr)                                             \
  do {                                                             \
    auto&& lumo_try_result_ = (expr);                              \
    if (!lumo_try_result_.has_value()) [[unlikely]]                \
      return std::unexpected(std::move(lumo_try_result_).error()); \
  } while (false)

#define LUMO_TRY_ASSIGN_IMPL_(tmp, var, expr)       \
  auto tmp = (expr);                                \
  if (!tmp.has_value()) [[unlikely]]                \
    return std::unexpected(std::move(tmp).error()); \
  var = std::move(*tmp)

#define LUMO_TRY_ASSIGN(var, expr) LUMO_TRY_ASSIGN_IMPL_(LUMO_CONCAT_(lumo_try_value_, __LINE__), var, expr)
