// Strict JSON reading bound to records, and pretty writing.
//
// `parse` turns a text into a `Value` tree that keeps what a lenient parser
// loses: every member of an object in the written order (duplicates included),
// the written form of each number (1 is an integer, 1.0 is not) and where each
// value ends. `read` then binds a value to a C++ type with the usual record
// rules: wrong types, integers out of range or of the wrong sign, unknown enum
// names, duplicated, missing or (on request) unknown members are errors.
//
// Error texts follow one style, always ending with the place:
//   "invalid type: string \"yes\", expected a boolean at line 3 column 20"
//   "duplicate field `volume` at line 4 column 10", "missing field `name` at line 1 column 2"
//
// A record binds its fields in one expression:
//
//   core::Result<void> read_json(const json::Value& v, Point& p) {
//     return json::Record(v, "Point").field("x", p.x).field("y", p.y).required("name", p.name).finish();
//   }
//
// Fields not present keep the value they had, so a record's defaults are set
// before `read`. Enumerations stored as names specialise `json::EnumNames`.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/error.hpp"

namespace lumo::core::json {

// Deepest nesting of arrays and objects that `parse` accepts.
inline constexpr std::size_t MAX_DEPTH = 127;

// A place in the text: line and column (in bytes) of the last character of a token, from 1.
struct Pos {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  friend bool operator==(const Pos&, const Pos&) = default;
};

struct Member;

struct Value {
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

  Kind kind = Kind::Null;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;  // Unsigned: a non-negative integer ("-0" is zero)
  std::int64_t signed_value = 0;     // Signed: a negative integer
  double float_value = 0;            // Float: a number with a fraction or an exponent, or too large for 64 bits
  std::string text;                  // String: its contents
  std::vector<Value> items;          // Array: the elements
  std::vector<Member> members;       // Object: the members in written order, duplicates kept
  Pos pos;                           // where the value ends

  // The member of an object with that key (the first one), or nullptr.
  const Value* find(std::string_view key) const;
};

struct Member {
  std::string key;
  Pos key_pos;
  Value value;
};

// Parses one JSON value followed by nothing but white space.
Result<Value> parse(std::string_view text);

// "{message} at line {} column {}".
Error error_at(std::string_view message, Pos pos);
// "invalid type: {what v is}, expected {expected}" at v's place.
Error invalid_type(const Value& v, std::string_view expected);
// How an error text names a value: "null", "boolean `true`", "integer `5`", "string \"a\"", "map", ...
std::string describe(const Value& v);
// The names of a list as an error text gives them: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(std::span<const std::string_view> names);

// Names of an enumeration stored as text: specialise with `name` (the type's
// name for errors) and `values` (the names in the order of the values 0, 1, ...).
template <typename E>
struct EnumNames;

template <typename T>
Result<void> read(const Value& v, T& out);

// Binds the members of one object to fields. Members are taken in written
// order; the first error wins. Unknown members are skipped unless `deny_unknown`.
class Record {
 public:
  Record(const Value& v, std::string_view type_name) : value_(v), type_name_(type_name) {}

  // A member that may be absent: `out` keeps its value then.
  template <typename T>
  Record& field(std::string_view name, T& out) {
    bindings_.push_back({name, &out, &bind<T>, false});
    return *this;
  }
  // A member that must be present ("missing field `{}`").
  template <typename T>
  Record& required(std::string_view name, T& out) {
    bindings_.push_back({name, &out, &bind<T>, true});
    return *this;
  }
  // Members with other names are errors ("unknown field `{}`, expected ...").
  Record& deny_unknown() {
    deny_unknown_ = true;
    return *this;
  }

  Result<void> finish();

 private:
  struct Binding {
    std::string_view name;
    void* out;
    Result<void> (*read)(const Value&, void*);
    bool required;
  };
  template <typename T>
  static Result<void> bind(const Value& v, void* out) {
    return json::read(v, *static_cast<T*>(out));
  }

  const Value& value_;
  std::string_view type_name_;
  std::vector<Binding> bindings_;
  bool deny_unknown_ = false;
};

namespace detail {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <typename T>
struct IsStringMap : std::false_type {};
template <typename T, typename C, typename A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};
template <typename T, typename H, typename Q, typename A>
struct IsStringMap<std::unordered_map<std::string, T, H, Q, A>> : std::true_type {};

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumNames<E>::name;
  EnumNames<E>::values;
};

template <typename T>
concept SelfReading = requires(const Value& v, T& t) {
  { read_json(v, t) } -> std::same_as<Result<void>>;
};

// "u8", "i32", ... as error texts name integer types.
template <typename T>
constexpr std::string_view integer_name() {
  constexpr bool s = std::is_signed_v<T>;
  switch (sizeof(T)) {
    case 1: return s ? "i8" : "u8";
    case 2: return s ? "i16" : "u16";
    case 4: return s ? "i32" : "u32";
    default: return s ? "i64" : "u64";
  }
}

Error out_of_range(const Value& v, std::string_view type);
Error unknown_variant(const Value& v, std::span<const std::string_view> names);

}  // namespace detail

// The stored name of an enumeration value.
template <detail::NamedEnum E>
std::string_view name_of(E e) {
  return EnumNames<E>::values[static_cast<std::size_t>(e)];
}

template <typename T>
Result<void> read(const Value& v, T& out) {
  using K = Value::Kind;
  if constexpr (std::is_same_v<T, bool>) {
    if (v.kind != K::Bool) return std::unexpected(invalid_type(v, "a boolean"));
    out = v.boolean;
  } else if constexpr (std::is_integral_v<T>) {
    constexpr auto name = detail::integer_name<T>();
    if (v.kind == K::Unsigned) {
      if (v.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return std::unexpected(detail::out_of_range(v, name));
      out = static_cast<T>(v.unsigned_value);
    } else if (v.kind == K::Signed) {
      if constexpr (std::is_unsigned_v<T>) {
        return std::unexpected(detail::out_of_range(v, name));
      } else {
        if (v.signed_value < static_cast<std::int64_t>(std::numeric_limits<T>::min()))
          return std::unexpected(detail::out_of_range(v, name));
        out = static_cast<T>(v.signed_value);
      }
    } else {
      return std::unexpected(invalid_type(v, name));
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    constexpr std::string_view name = sizeof(T) == 4 ? "f32" : "f64";
    if (v.kind == K::Float)
      out = static_cast<T>(v.float_value);
    else if (v.kind == K::Unsigned)
      out = static_cast<T>(v.unsigned_value);
    else if (v.kind == K::Signed)
      out = static_cast<T>(v.signed_value);
    else
      return std::unexpected(invalid_type(v, name));
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.kind != K::String) return std::unexpected(invalid_type(v, "a string"));
    out = v.text;
  } else if constexpr (detail::NamedEnum<T>) {
    if (v.kind != K::String) return std::unexpected(invalid_type(v, fmt::format("enum {}", EnumNames<T>::name)));
    const auto& names = EnumNames<T>::values;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == v.text) {
        out = static_cast<T>(i);
        return {};
      }
    }
    return std::unexpected(detail::unknown_variant(v, std::span<const std::string_view>(names)));
  } else if constexpr (detail::IsOptional<T>::value) {
    if (v.kind == K::Null) {
      out.reset();
      return {};
    }
    typename T::value_type inner{};
    if (auto r = read(v, inner); !r) return r;
    out = std::move(inner);
  } else if constexpr (detail::IsVector<T>::value) {
    if (v.kind != K::Array) return std::unexpected(invalid_type(v, "a sequence"));
    T list;
    list.reserve(v.items.size());  // backed by parsed elements, not by a count in the input
    for (const Value& item : v.items) {
      typename T::value_type element{};
      if (auto r = read(item, element); !r) return r;
      list.push_back(std::move(element));
    }
    out = std::move(list);
  } else if constexpr (detail::IsStringMap<T>::value) {
    if (v.kind != K::Object) return std::unexpected(invalid_type(v, "a map"));
    T map;
    for (const Member& m : v.members) {
      typename T::mapped_type element{};
      if (auto r = read(m.value, element); !r) return r;
      map.insert_or_assign(m.key, std::move(element));  // a repeated key keeps its last value
    }
    out = std::move(map);
  } else if constexpr (detail::SelfReading<T>) {
    return read_json(v, out);
  } else {
    static_assert(sizeof(T) == 0, "no JSON reading for this type");
  }
  return {};
}

// Parses `text` and binds the whole of it to `out`.
template <typename T>
Result<void> read_text(std::string_view text, T& out) {
  auto v = parse(text);
  if (!v) return std::unexpected(std::move(v).error());
  return read(*v, out);
}

// Writes a value the way every file of the program is written: two spaces per
// level, "key": value, empty arrays and objects as [] and {}, no final line break.
std::string pretty(const nlohmann::ordered_json& value);

}  // namespace lumo::core::json
