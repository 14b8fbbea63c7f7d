// The streaming reader of JSON text: records read straight from the text,
// with no value tree in between. `from_text` reads by it first and falls back
// on the tree reader of core/json.hpp for the error's message and place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/error.hpp"
#include "core/json.hpp"
#include "core/try.hpp"

namespace lumo::core::json {

namespace detail {

// A pull reader over JSON text: the fast path of `from_text`, where records
// read straight from the text with no value tree in between. It accepts
// exactly the texts that `parse` accepts, at the same depth, and reads every
// value as `read` reads it from the tree. On any fault it only stops: the
// caller then reads the text again through `parse` and `read`, whose errors
// carry the message and the place, so both ways always give the same answer.
class Pull {
 public:
  explicit Pull(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool fail() { return false; }
  // The next character after blanks, '\0' at the end; nothing is taken.
  char peek() {
    skip_blanks();
    return p_ < end_ ? *p_ : '\0';
  }
  // Takes the character just peeked.
  void skip() { ++p_; }
  // Only blanks are left.
  bool at_end() {
    skip_blanks();
    return p_ == end_;
  }

  bool null();
  bool boolean(bool& out);
  // A number as the tree holds it: Unsigned, Signed or Float.
  bool number(Value::Kind& kind, std::uint64_t& u, std::int64_t& s, double& d);
  bool string(std::string& out);
  // A string that points into the text when it holds no escape, else into `scratch`.
  bool string_view(std::string_view& out, std::string& scratch);
  // '[' or '{', one level deeper; `close` when its closing bracket is taken.
  bool open(char bracket);
  void close() { --depth_; }
  // Any value as a tree without places, into a fresh `out`: for records that
  // read themselves, members skipped and messages read before their records.
  bool value(Value& out);
  // Any value, checked as `value` would read it, given as the text it spans
  // (from its first character to its last): a value carried on as text.
  bool raw(std::string_view& out);

 private:
  void skip_blanks() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool literal(std::string_view word);
  bool skip_value(std::string& scratch);
  bool escape(std::string& out);

  const char* p_;
  const char* end_;
  std::size_t depth_ = 0;
};

// Reads an array, `each()` reading one element in place.
template <typename F>
bool pull_array(Pull& in, F&& each) {
  if (!in.open('[')) return false;
  if (in.peek() == ']') {
    in.skip();
    in.close();
    return true;
  }
  for (;;) {
    if (!each()) return false;
    const char c = in.peek();
    in.skip();
    if (c == ']') break;
    if (c != ',') return in.fail();
  }
  in.close();
  return true;
}

// Reads an object, `each(key)` reading the value of each member in written order.
template <typename F>
bool pull_object(Pull& in, F&& each) {
  if (!in.open('{')) return false;
  if (in.peek() == '}') {
    in.skip();
    in.close();
    return true;
  }
  std::string scratch;
  for (;;) {
    std::string_view key;
    if (in.peek() != '"' || !in.string_view(key, scratch)) return in.fail();
    if (in.peek() != ':') return in.fail();
    in.skip();
    if (!each(key)) return false;
    const char c = in.peek();
    in.skip();
    if (c == '}') break;
    if (c != ',') return in.fail();
  }
  in.close();
  return true;
}

template <typename T>
bool pull(Pull& in, T& out);

template <typename Tuple, std::size_t... I>
bool pull_tuple(Pull& in, Tuple& out, std::index_sequence<I...>) {
  std::size_t i = 0;
  bool ok = true;
  const bool whole = pull_array(in, [&] {
    bool done = false;
    (void)((i == I ? (ok = pull(in, std::get<I>(out)), done = true) : false) || ...);
    ++i;
    return done && ok;
  });
  return whole && i == sizeof...(I);
}

template <typename V, std::size_t I = 0>
bool pull_alternative(Pull& in, std::size_t index, bool with_data, V& out) {
  if constexpr (I < std::variant_size_v<V>) {
    if (index != I) return pull_alternative<V, I + 1>(in, index, with_data, out);
    using T = std::variant_alternative_t<I, V>;
    T alt{};
    if constexpr (!std::is_empty_v<T>) {
      if (!with_data || !pull(in, alt)) return false;
    } else {
      if (with_data && !in.null()) return false;
    }
    out.template emplace<I>(std::move(alt));
    return true;
  } else {
    return false;
  }
}

template <typename V>
bool pull_variant(Pull& in, V& out) {
  const auto& names = VariantNames<V>::values;
  auto find = [&](std::string_view name) {
    std::size_t i = 0;
    while (i < names.size() && names[i] != name) ++i;
    return i;
  };
  std::string scratch;
  std::string_view name;
  if (in.peek() == '"') return in.string_view(name, scratch) && pull_alternative(in, find(name), false, out);
  bool one = false;
  return pull_object(in,
                     [&](std::string_view key) {
                       if (one) return false;  // only one member names the alternative
                       one = true;
                       return pull_alternative(in, find(key), true, out);
                     }) &&
         one;
}

template <typename Op, typename R>
bool pull_field(Pull& in, R& r) {
  if constexpr (ByMember<Op>)
    return pull(in, r.*Op::member);
  else
    return Op::pull(in, r);
}

template <typename R, typename... Op>
bool pull_record_in(Pull& in, R& out, const Fields<R, Op...>& table) {
  constexpr std::size_t n = sizeof...(Op);
  static constexpr std::array<bool (*)(Pull&, R&), n> pullers{&pull_field<Op, R>...};
  R record{};
  const char c = in.peek();
  if (c == '{') {
    std::array<bool, n> seen{};
    std::size_t next = 0;  // members come in declaration order when this program wrote them
    const bool ok = pull_object(in, [&](std::string_view key) {
      const std::size_t i = next < n && table.list[next].key == key ? next : table.index(key);
      if (i == n) {
        Value skipped;
        return in.value(skipped);
      }
      if (seen[i]) return false;
      seen[i] = true;
      next = i + 1;
      return pullers[i](in, record);
    });
    if (!ok) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (!seen[i] && table.list[i].absent == Absent::Required) return false;
  } else if (c == '[') {
    std::size_t i = 0;
    if (!pull_array(in, [&] { return i < n && pullers[i++](in, record); })) return false;
    for (; i < n; ++i)
      if (table.list[i].absent != Absent::Defaulted) return false;
  } else {
    return false;
  }
  out = std::move(record);
  return true;
}

template <Described R>
bool pull_record(Pull& in, R& out) {
  return pull_record_in(in, out, table_of<R>());
}

template <typename T>
bool pull_integer(Pull& in, T& out) {
  Value::Kind kind{};
  std::uint64_t u = 0;
  std::int64_t s = 0;
  double d = 0;
  if (!in.number(kind, u, s, d)) return false;
  if (kind == Value::Kind::Unsigned) {
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(u);
    return true;
  }
  if constexpr (std::is_signed_v<T>) {
    if (kind == Value::Kind::Signed && s >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
      out = static_cast<T>(s);
      return true;
    }
  }
  return false;
}

template <typename T>
bool pull(Pull& in, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    return in.boolean(out);
  } else if constexpr (std::is_integral_v<T>) {
    return pull_integer(in, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    Value::Kind kind{};
    std::uint64_t u = 0;
    std::int64_t s = 0;
    double d = 0;
    if (!in.number(kind, u, s, d)) return false;
    if (kind == Value::Kind::Unsigned)
      d = static_cast<double>(u);
    else if (kind == Value::Kind::Signed)
      d = static_cast<double>(s);
    if constexpr (sizeof(T) == 4)
      out = narrow(d);
    else
      out = d;
    return true;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return in.string(out);
  } else if constexpr (NamedEnum<T>) {
    std::string scratch;
    std::string_view name;
    if (!in.string_view(name, scratch)) return false;
    const auto& names = EnumNames<T>::values;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        out = static_cast<T>(i);
        return true;
      }
    }
    return false;
  } else if constexpr (IsOptional<T>::value) {
    if (in.peek() == 'n') {
      if (!in.null()) return false;
      out.reset();
      return true;
    }
    typename T::value_type inner{};
    if (!pull(in, inner)) return false;
    out = std::move(inner);
    return true;
  } else if constexpr (IsVector<T>::value || IsSet<T>::value) {
    T list;
    if (!pull_array(in, [&] {
          typename T::value_type element{};
          if (!pull(in, element)) return false;
          if constexpr (IsVector<T>::value)
            list.push_back(std::move(element));
          else
            list.insert(std::move(element));
          return true;
        }))
      return false;
    out = std::move(list);
    return true;
  } else if constexpr (IsStringMap<T>::value || IsIntMap<T>::value) {
    T map;
    if (!pull_object(in, [&](std::string_view key) {
          typename T::mapped_type element{};
          if (!pull(in, element)) return false;
          if constexpr (IsIntMap<T>::value) {
            const auto k = parse_key<typename T::key_type>(key);
            if (!k) return false;
            map.insert_or_assign(*k, std::move(element));  // a repeated key keeps its last value
          } else {
            map.insert_or_assign(std::string(key), std::move(element));
          }
          return true;
        }))
      return false;
    out = std::move(map);
    return true;
  } else if constexpr (std::is_same_v<T, Hex>) {
    Value v;
    v.kind = Value::Kind::String;
    return in.string(v.text) && read_hex(v, out).has_value();
  } else if constexpr (NamedVariant<T>) {
    return pull_variant(in, out);
  } else if constexpr (Described<T>) {
    return pull_record(in, out);
  } else if constexpr (IsStdArray<T>::value) {
    std::size_t i = 0;
    return pull_array(in, [&] { return i < out.size() && pull(in, out[i++]); }) && i == out.size();
  } else if constexpr (IsTuple<T>::value) {
    return pull_tuple(in, out, std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (SelfReading<T>) {
    Value v;
    return in.value(v) && read_json(v, out).has_value();
  } else {
    static_assert(sizeof(T) == 0, "no JSON reading for this type");
  }
}

// Reads the whole text into `out` by the fast path; false when it does not read.
template <typename T>
bool read_fast(std::string_view text, T& out) {
  Pull in(text);
  return pull(in, out) && in.at_end();
}

}  // namespace detail

// Reads a record from JSON text: one value, then only white space.
template <typename T>
Result<T> from_text(std::string_view text) {
  {
    T out{};
    if (detail::read_fast(text, out)) return out;
  }
  // The fast reader only says that the text does not read: the tree gives the message and the place.
  LUMO_TRY_ASSIGN(Value v, parse(text));
  T out{};
  LUMO_TRY(read(v, out));
  return out;
}

}  // namespace lumo::core::json
