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
//
// Stored records (the save journal and everything nested in it) are described
// once by a field table, found by argument-dependent lookup:
//
//   constexpr auto json_fields(std::type_identity<Offer>) {
//     return json::fields<Offer>("Offer", json::field<&Offer::item>("item"), ...);
//   }
//
// That one table drives the writer (`to_text`, compact or pretty), the reader
// over text (`from_text`), the reader over a value tree (`from_value`),
// `to_value` and `debug`. A value tree (`tree`) holds an object's members once
// each, sorted by key bytes, and no places: its errors carry no " at line"
// suffix, and an array form longer than the record reads "invalid length {},
// expected fewer elements in array" where text gives "trailing characters".
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/error.hpp"
#include "core/fnv.hpp"
#include "core/try.hpp"

namespace lumo::core::json {

// Deepest nesting of arrays and objects that `parse` accepts.
inline constexpr std::size_t MAX_DEPTH = 127;

// A place in the text: line and column (in bytes) of the last character of a token, from 1.
// Line 0 is no place: a value built in memory or turned into a tree.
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

// The value as a tree: each object's members sorted by key bytes with the last
// of a repeated key kept, and every place cleared.
Value tree(Value v);

// "{message} at line {} column {}", or the message alone for no place.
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

// Enumerations with data are `std::variant`s whose alternative names are given
// by specialising `VariantNames` (`values`, in alternative order). An empty
// alternative is written as its name; one with data as {"Name": data}.
template <typename V>
struct VariantNames;

// Bytes stored as lower-case hexadecimal text, two digits a byte.
struct Hex {
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const Hex&, const Hex&) = default;
};

// What an absent key of a record gives.
enum class Absent : std::uint8_t {
  Required,   // "missing field `{}`"; in the array form a required element
  Defaulted,  // the member keeps its initialiser
  Optional,   // an optional value: null in the object form, a required element in the array form
};

class Writer;

namespace detail {
class Pull;
template <typename T>
bool pull(Pull& in, T& out);
}  // namespace detail

// One saved member of a record R.
template <typename R>
struct FieldDef {
  std::string_view key;
  Absent absent = Absent::Required;
  Result<void> (*read)(const Value&, R&) = nullptr;
  bool (*pull)(detail::Pull&, R&) = nullptr;
  void (*write)(Writer&, const R&) = nullptr;
  Value (*to_value)(const R&) = nullptr;
  void (*debug_form)(std::string&, const R&) = nullptr;
};

// The description of a record: its name for errors and its saved members in declaration order.
template <typename R, std::size_t N>
struct Fields {
  std::string_view name;
  std::array<FieldDef<R>, N> list;

  // The member with exactly that key, or N.
  constexpr std::size_t index(std::string_view key) const {
    for (std::size_t i = 0; i < N; ++i)
      if (list[i].key == key) return i;
    return N;
  }
};

template <typename R, typename... F>
constexpr Fields<R, sizeof...(F)> fields(std::string_view name, F... f) {
  return Fields<R, sizeof...(F)>{name, {f...}};
}

template <typename T>
concept Described = requires {
  json_fields(std::type_identity<T>{});
};

namespace detail {
// A record whose field table is a constant expression.
template <typename T>
concept ConstDescribed = Described<T> && requires {
  typename std::integral_constant<std::size_t, json_fields(std::type_identity<T>{}).list.size()>;
};
template <ConstDescribed T>
inline constexpr auto const_table = json_fields(std::type_identity<T>{});
}  // namespace detail

// The field table of a described record, built once.
template <Described T>
const auto& table_of() {
  static const auto table = json_fields(std::type_identity<T>{});
  return table;
}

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

template <typename T>
struct IsStdArray : std::false_type {};
template <typename T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};
template <typename T>
struct IsTuple : std::false_type {};
template <typename A, typename B>
struct IsTuple<std::pair<A, B>> : std::true_type {};
template <typename... A>
struct IsTuple<std::tuple<A...>> : std::true_type {};
template <typename T>
struct IsSet : std::false_type {};
template <typename T, typename C, typename A>
struct IsSet<std::set<T, C, A>> : std::true_type {};
template <typename T>
struct IsIntMap : std::false_type {};
template <std::integral K, typename T, typename C, typename A>
struct IsIntMap<std::map<K, T, C, A>> : std::true_type {};

// An integer map key: the whole text is an optional minus sign and decimal digits, in K's range.
template <std::integral K>
std::optional<K> parse_key(std::string_view text) {
  if (text.empty() || text[0] == '+') return std::nullopt;
  K key{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return key;
}

Error bad_key(const Member& m);
Error short_array(const Value& v, std::size_t n, std::string_view expected);
// An array longer than its shape: "trailing characters" at the first extra element in text.
Error long_array(const Value& v, std::size_t n);
Result<void> read_hex(const Value& v, Hex& out);
// A single-precision value of a double: values beyond the range become infinite, explicitly.
float narrow(double d) noexcept;

template <typename Tuple, std::size_t... I>
Result<void> read_tuple(const Value& v, Tuple& out, std::index_sequence<I...>) {
  Result<void> r;
  (void)((r = read(v.items[I], std::get<I>(out)), r.has_value()) && ...);
  return r;
}

template <Described R>
Result<void> read_record(const Value& v, R& out);

template <typename V>
concept NamedVariant = requires {
  VariantNames<V>::values;
};

template <typename V, std::size_t I = 0>
Result<void> read_alternative(std::size_t index, const Value* data, const Value& whole, V& out) {
  if constexpr (I < std::variant_size_v<V>) {
    if (index != I) return read_alternative<V, I + 1>(index, data, whole, out);
    using T = std::variant_alternative_t<I, V>;
    T alt{};
    if constexpr (!std::is_empty_v<T>) {
      if (data == nullptr)
        return std::unexpected(invalid_type(whole, fmt::format("{} variant", VariantNames<V>::values[I])));
      if (auto r = read(*data, alt); !r) return r;
    } else {
      // A variant without data takes its bare name or {"Name": null}, nothing else.
      if (data != nullptr && data->kind != Value::Kind::Null)
        return std::unexpected(invalid_type(*data, "unit variant"));
    }
    out.template emplace<I>(std::move(alt));  // by index: two alternatives may share a type
    return {};
  } else {
    return {};
  }
}

template <NamedVariant V>
Result<void> read_variant(const Value& v, V& out) {
  const auto& names = VariantNames<V>::values;
  const Value* data = nullptr;
  std::string_view name;
  Pos at = v.pos;
  if (v.kind == Value::Kind::String) {
    name = v.text;
  } else if (v.kind == Value::Kind::Object && v.members.size() == 1) {
    name = v.members[0].key;
    data = &v.members[0].value;
    at = v.members[0].key_pos;
  } else {
    return std::unexpected(invalid_type(v, "enum"));
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return read_alternative(i, data, v, out);
  if (names.empty())
    return std::unexpected(error_at(fmt::format("unknown variant `{}`, there are no variants", name), at));
  return std::unexpected(error_at(
      fmt::format("unknown variant `{}`, expected {}", name, one_of(std::span<const std::string_view>(names))), at));
}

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
    double d = 0;
    if (v.kind == K::Float)
      d = v.float_value;
    else if (v.kind == K::Unsigned)
      d = static_cast<double>(v.unsigned_value);
    else if (v.kind == K::Signed)
      d = static_cast<double>(v.signed_value);
    else
      return std::unexpected(invalid_type(v, name));
    if constexpr (sizeof(T) == 4)
      out = detail::narrow(d);
    else
      out = d;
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
  } else if constexpr (std::is_same_v<T, Hex>) {
    return detail::read_hex(v, out);
  } else if constexpr (detail::NamedVariant<T>) {
    return detail::read_variant(v, out);
  } else if constexpr (Described<T>) {
    return detail::read_record(v, out);
  } else if constexpr (detail::IsStdArray<T>::value) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    if (v.kind != K::Array) return std::unexpected(invalid_type(v, fmt::format("an array of length {}", n)));
    if (v.items.size() < n)
      return std::unexpected(detail::short_array(v, v.items.size(), fmt::format("an array of length {}", n)));
    for (std::size_t i = 0; i < n; ++i)
      if (auto r = read(v.items[i], out[i]); !r) return r;
    if (v.items.size() > n) return std::unexpected(detail::long_array(v, n));
  } else if constexpr (detail::IsTuple<T>::value) {
    constexpr std::size_t n = std::tuple_size_v<T>;
    if (v.kind != K::Array) return std::unexpected(invalid_type(v, fmt::format("a tuple of size {}", n)));
    if (v.items.size() < n)
      return std::unexpected(detail::short_array(v, v.items.size(), fmt::format("a tuple of size {}", n)));
    if (auto r = detail::read_tuple(v, out, std::make_index_sequence<n>{}); !r) return r;
    if (v.items.size() > n) return std::unexpected(detail::long_array(v, n));
  } else if constexpr (detail::IsSet<T>::value) {
    if (v.kind != K::Array) return std::unexpected(invalid_type(v, "a sequence"));
    T set;
    for (const Value& item : v.items) {
      typename T::value_type element{};
      if (auto r = read(item, element); !r) return r;
      set.insert(std::move(element));
    }
    out = std::move(set);
  } else if constexpr (detail::IsIntMap<T>::value) {
    if (v.kind != K::Object) return std::unexpected(invalid_type(v, "a map"));
    T map;
    for (const Member& m : v.members) {
      const auto key = detail::parse_key<typename T::key_type>(m.key);
      if (!key) return std::unexpected(detail::bad_key(m));
      typename T::mapped_type element{};
      if (auto r = read(m.value, element); !r) return r;
      map.insert_or_assign(*key, std::move(element));  // a repeated key keeps its last value
    }
    out = std::move(map);
  } else if constexpr (detail::SelfReading<T>) {
    return read_json(v, out);
  } else {
    static_assert(sizeof(T) == 0, "no JSON reading for this type");
  }
  return {};
}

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

 private:
  void skip_blanks() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool literal(std::string_view word);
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

template <Described R>
bool pull_record(Pull& in, R& out) {
  const auto& table = table_of<R>();
  constexpr std::size_t n = std::tuple_size_v<decltype(table.list)>;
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
      return table.list[i].pull(in, record);
    });
    if (!ok) return false;
    for (std::size_t i = 0; i < n; ++i)
      if (!seen[i] && table.list[i].absent == Absent::Required) return false;
  } else if (c == '[') {
    std::size_t i = 0;
    if (!pull_array(in, [&] { return i < n && table.list[i++].pull(in, record); })) return false;
    for (; i < n; ++i)
      if (table.list[i].absent != Absent::Defaulted) return false;
  } else {
    return false;
  }
  out = std::move(record);
  return true;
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

namespace detail {

// "struct {name} with {n} elements" ("element" for one).
std::string length_text(std::string_view name, std::size_t n);
Error missing_field(std::string_view key, const Value& object);
Error duplicate_field(const Member& m);

template <Described R>
Result<void> read_record(const Value& v, R& out) {
  const auto& table = table_of<R>();
  constexpr std::size_t n = std::tuple_size_v<decltype(table.list)>;
  R record{};
  if (v.kind == Value::Kind::Object) {
    std::array<bool, n> seen{};
    for (const Member& m : v.members) {
      const std::size_t i = table.index(m.key);
      if (i == n) continue;
      if (seen[i]) return std::unexpected(duplicate_field(m));
      seen[i] = true;
      if (auto r = table.list[i].read(m.value, record); !r) return r;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (!seen[i] && table.list[i].absent == Absent::Required)
        return std::unexpected(missing_field(table.list[i].key, v));
  } else if (v.kind == Value::Kind::Array) {
    const std::size_t given = std::min(v.items.size(), n);
    for (std::size_t i = 0; i < given; ++i)
      if (auto r = table.list[i].read(v.items[i], record); !r) return r;
    for (std::size_t i = given; i < n; ++i)
      if (table.list[i].absent != Absent::Defaulted)
        return std::unexpected(short_array(v, i, length_text(table.name, n)));
    if (v.items.size() > n) return std::unexpected(long_array(v, n));
  } else {
    return std::unexpected(invalid_type(v, fmt::format("struct {}", table.name)));
  }
  out = std::move(record);
  return {};
}

}  // namespace detail

// The JSON text of stored values: compact, or pretty (an object or array that
// holds something puts each member on its own line, two spaces a level; empty
// ones are [] and {}; no final line break). Floats are written shortest at
// their own precision, always with a point or an exponent; a non-finite float
// is null. Strings are escaped and written as valid UTF-8 (invalid bytes become U+FFFD).
class Writer {
 public:
  enum class Style : std::uint8_t { Compact, Pretty };
  explicit Writer(Style style = Style::Pretty) : pretty_(style == Style::Pretty) {}
  // Room for `expected` bytes of text from the start, so that writing one
  // that size never copies what is written so far.
  Writer(Style style, std::size_t expected) : Writer(style) {
    if (expected > 0) grow(expected);
  }

  [[gnu::always_inline]] void null() {
    before_value();
    put_literal("null");
  }
  [[gnu::always_inline]] void boolean(bool b) {
    before_value();
    if (b)
      put_literal("true");
    else
      put_literal("false");
  }
  [[gnu::always_inline]] void integer(std::uint64_t n) {
    before_value();
    put_integer(n);
  }
  [[gnu::always_inline]] void integer(std::int64_t n) {
    before_value();
    put_integer(n);
  }
  void number(float f);
  void number(double d);
  void string(std::string_view s);
  [[gnu::always_inline]] void begin_object() { open('{'); }
  void key(std::string_view k);
  // A key that holds nothing to escape, such as a record's member names.
  void plain_key(std::string_view k) {
    before_value();
    after_key_ = true;
    char8_t* const start = room(k.size() + 4);
    char8_t* at = start;
    *at++ = u8'"';
    for (const char c : k) *at++ = static_cast<char8_t>(c);
    *at++ = u8'"';
    *at++ = u8':';
    if (pretty_) *at++ = u8' ';
    used_ += static_cast<std::size_t>(at - start);
  }
  [[gnu::always_inline]] void end_object() { close('}'); }

  // The quick form of a record's members in compact text: `begin_record`,
  // then each member's prepared key (`"key":`, with the comma before every
  // member but the first) and its value, then `end_record`. The text is the
  // same as through begin_object/key/end_object.
  bool compact() const { return !pretty_; }
  [[gnu::always_inline]] void begin_record() {
    before_value();
    put('{');
  }
  // `prepared` points into a buffer with at least KEY_PAD readable bytes past it.
  [[gnu::always_inline]] void record_key(std::string_view prepared) {
    after_key_ = true;
    if (prepared.size() <= KEY_PAD) {
      store_chunk<KEY_PAD>(room(KEY_PAD), prepared.data());
      used_ += prepared.size();
    } else {
      put(prepared);
    }
  }
  [[gnu::always_inline]] void end_record() { put('}'); }
  static constexpr std::size_t KEY_PAD = 32;
  [[gnu::always_inline]] void begin_array() { open('['); }
  [[gnu::always_inline]] void end_array() { close(']'); }

  // Keeps a running FNV-1a 64 of the text as it is written: the fingerprint
  // is taken while the text is still at hand, not in a second pass over it.
  void keep_fnv1a() { fnv_ = true; }
  std::uint64_t fnv1a() {
    hash_pending();
    return hash_;
  }

  std::string_view text() const { return {reinterpret_cast<const char*>(buf_.get()), used_}; }
  std::string take() {
    std::string out(text());
    used_ = 0;
    hashed_ = 0;
    hash_ = FNV_OFFSET;
    return out;
  }

 private:
  // The text is written into `buf_` past `used_`. It is written as char8_t,
  // which unlike char cannot stand for the writer's own members: the compiler
  // then keeps the position in a register instead of reading it back after
  // every byte.
  [[gnu::always_inline]] char8_t* room(std::size_t n) {
    if (cap_ - used_ < n) [[unlikely]]
      grow(n);
    return buf_.get() + used_;
  }
  void grow(std::size_t n);
  // N bytes from `from` (which has N readable bytes) in one move.
  template <std::size_t N>
  [[gnu::always_inline]] static void store_chunk(char8_t* at, const char* from) {
    struct Chunk {
      char8_t bytes[N];
    };
    Chunk c;
    std::memcpy(&c, from, N);
    *reinterpret_cast<Chunk*>(at) = c;
  }
  [[gnu::always_inline]] void put(char c) {
    *room(1) = static_cast<char8_t>(c);
    ++used_;
  }
  [[gnu::always_inline]] void put(std::string_view s) {
    char8_t* at = room(s.size());
    for (const char c : s) *at++ = static_cast<char8_t>(c);
    used_ += s.size();
  }
  template <std::size_t N>
  [[gnu::always_inline]] void put_literal(const char (&s)[N]) {
    store_chunk<N - 1>(room(N - 1), s);
    used_ += N - 1;
  }
  template <typename I>
  [[gnu::always_inline]] void put_integer(I n) {
    if constexpr (std::is_signed_v<I>) {
      if (n >= 0 && n < 10) return put(static_cast<char>('0' + n));
    } else {
      if (n < 10) return put(static_cast<char>('0' + n));
    }
    char digits[24] = {};
    const std::size_t size = static_cast<std::size_t>(std::to_chars(digits, digits + 24, n).ptr - digits);
    store_chunk<24>(room(24), digits);
    used_ += size;
  }
  void put_escaped(std::string_view s);
  void hash_pending() {
    hash_ = core::fnv1a_pairs(text().substr(hashed_), hash_);
    hashed_ = used_;
  }
  [[gnu::always_inline]] void before_value() {
    if (fnv_) hash_pending();
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (counts_.empty()) return;
    if (counts_.back()++ > 0) put(',');
    if (pretty_) newline(counts_.size());
  }
  [[gnu::always_inline]] void open(char bracket) {
    before_value();
    put(bracket);
    counts_.push_back(0);
  }
  [[gnu::always_inline]] void close(char bracket) {
    const std::uint32_t count = counts_.back();
    counts_.pop_back();
    if (pretty_ && count > 0) newline(counts_.size());
    put(bracket);
  }
  void newline(std::size_t depth);

  std::unique_ptr<char8_t[]> buf_;
  std::size_t cap_ = 0;
  std::size_t used_ = 0;
  std::vector<std::uint32_t> counts_;  // members written so far in each open container
  bool pretty_;
  bool after_key_ = false;
  bool fnv_ = false;
  std::size_t hashed_ = 0;
  std::uint64_t hash_ = FNV_OFFSET;
};

namespace detail {
// A record's member keys as compact text, each `"key":` with a comma before
// all but the first, padded so that a key can be copied in one fixed-size move.
class RecordKeys {
 public:
  template <typename FieldList>
  explicit RecordKeys(const FieldList& list) {
    std::size_t i = 0;
    for (const auto& f : list) {
      const std::size_t start = text_.size();
      if (i++ > 0) text_ += ',';
      text_ += '"';
      text_ += f.key;
      text_ += "\":";
      spans_.push_back({start, text_.size() - start});
    }
    text_.append(Writer::KEY_PAD, '\0');
  }
  std::string_view at(std::size_t i) const { return {text_.data() + spans_[i].first, spans_[i].second}; }

 private:
  std::string text_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
};
}  // namespace detail

template <typename T>
void write(Writer& w, const T& v);
// Writes a value as it stands: an object's members in the order they hold.
void write_value(Writer& w, const Value& v);

namespace detail {
template <typename T>
Value to_value_of(const T& v);
}  // namespace detail

template <typename T>
void write(Writer& w, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    w.boolean(v);
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_signed_v<T>)
      w.integer(static_cast<std::int64_t>(v));
    else
      w.integer(static_cast<std::uint64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    w.number(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.string(v);
  } else if constexpr (std::is_same_v<T, Value>) {
    write_value(w, v);
  } else if constexpr (std::is_same_v<T, Hex>) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(v.bytes.size() * 2);
    for (const std::uint8_t b : v.bytes) {
      text += digits[b >> 4];
      text += digits[b & 15];
    }
    w.string(text);
  } else if constexpr (detail::NamedEnum<T>) {
    w.string(name_of(v));
  } else if constexpr (detail::NamedVariant<T>) {
    const std::string_view name = VariantNames<T>::values[v.index()];
    std::visit(
        [&](const auto& alt) {
          if constexpr (std::is_empty_v<std::decay_t<decltype(alt)>>) {
            w.string(name);
          } else {
            w.begin_object();
            w.key(name);
            write(w, alt);
            w.end_object();
          }
        },
        v);
  } else if constexpr (Described<T>) {
    const auto& table = table_of<T>();
    // Member names are the program's own: checked once that they need no escape.
    static const bool plain = std::all_of(table.list.begin(), table.list.end(), [](const auto& f) {
      return std::none_of(f.key.begin(), f.key.end(),
                          [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
    });
    if (plain && w.compact()) {
      static const detail::RecordKeys keys(table.list);
      w.begin_record();
      if constexpr (detail::ConstDescribed<T>) {
        // A table known while compiling: each member's writer is called
        // directly, so that the whole record is written in one piece.
        [&]<std::size_t... I>(std::index_sequence<I...>) {
          ((w.record_key(keys.at(I)), detail::const_table<T>.list[I].write(w, v)), ...);
        }
        (std::make_index_sequence<detail::const_table<T>.list.size()>{});
      } else {
        for (std::size_t i = 0; i < table.list.size(); ++i) {
          w.record_key(keys.at(i));
          table.list[i].write(w, v);
        }
      }
      w.end_record();
      return;
    }
    w.begin_object();
    for (const auto& f : table.list) {
      if (plain)
        w.plain_key(f.key);
      else
        w.key(f.key);
      f.write(w, v);
    }
    w.end_object();
  } else if constexpr (detail::IsOptional<T>::value) {
    if (v)
      write(w, *v);
    else
      w.null();
  } else if constexpr (detail::IsTuple<T>::value) {
    w.begin_array();
    std::apply([&](const auto&... e) { (write(w, e), ...); }, v);
    w.end_array();
  } else if constexpr (detail::IsVector<T>::value || detail::IsStdArray<T>::value || detail::IsSet<T>::value) {
    w.begin_array();
    for (const auto& e : v) write(w, e);
    w.end_array();
  } else if constexpr (detail::IsIntMap<T>::value || detail::IsStringMap<T>::value) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      if constexpr (detail::IsIntMap<T>::value)
        w.key(std::to_string(k));
      else
        w.key(k);
      write(w, e);
    }
    w.end_object();
  } else {
    static_assert(sizeof(T) == 0, "no JSON writing for this type");
  }
}

// The value as a tree, the way `tree` would give it back from its text.
template <typename T>
Value to_value(const T& v) {
  return detail::to_value_of(v);
}

namespace detail {

Value make_object(std::vector<Member> members);  // sorts by key bytes, the last repeated key kept
Value make_array(std::vector<Value> items);
Value make_string(std::string s);
Value make_number(double d);  // null when not finite

template <typename T>
Value to_value_of(const T& v) {
  Value out;
  if constexpr (std::is_same_v<T, bool>) {
    out.kind = Value::Kind::Bool;
    out.boolean = v;
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_signed_v<T>) {
      if (v < 0) {
        out.kind = Value::Kind::Signed;
        out.signed_value = v;
        return out;
      }
    }
    out.kind = Value::Kind::Unsigned;
    out.unsigned_value = static_cast<std::uint64_t>(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return make_number(static_cast<double>(v));
  } else if constexpr (std::is_same_v<T, std::string>) {
    return make_string(v);
  } else if constexpr (NamedVariant<T>) {
    const std::string_view name = VariantNames<T>::values[v.index()];
    return std::visit(
        [&](const auto& alt) {
          if constexpr (std::is_empty_v<std::decay_t<decltype(alt)>>) {
            return make_string(std::string(name));
          } else {
            std::vector<Member> one;
            one.push_back(Member{std::string(name), {}, to_value_of(alt)});
            return make_object(std::move(one));
          }
        },
        v);
  } else if constexpr (std::is_same_v<T, Hex> || NamedEnum<T>) {
    Writer w(Writer::Style::Compact);
    write(w, v);
    std::string text = w.take();
    return make_string(text.substr(1, text.size() - 2));
  } else if constexpr (Described<T>) {
    std::vector<Member> members;
    for (const auto& f : table_of<T>().list) members.push_back(Member{std::string(f.key), {}, f.to_value(v)});
    return make_object(std::move(members));
  } else if constexpr (IsOptional<T>::value) {
    if (v) return to_value_of(*v);
  } else if constexpr (IsTuple<T>::value) {
    std::vector<Value> items;
    std::apply([&](const auto&... e) { (items.push_back(to_value_of(e)), ...); }, v);
    return make_array(std::move(items));
  } else if constexpr (IsVector<T>::value || IsStdArray<T>::value || IsSet<T>::value) {
    std::vector<Value> items;
    for (const auto& e : v) items.push_back(to_value_of(e));
    return make_array(std::move(items));
  } else if constexpr (IsIntMap<T>::value || IsStringMap<T>::value) {
    std::vector<Member> members;
    for (const auto& [k, e] : v) {
      if constexpr (IsIntMap<T>::value)
        members.push_back(Member{std::to_string(k), {}, to_value_of(e)});
      else
        members.push_back(Member{k, {}, to_value_of(e)});
    }
    return make_object(std::move(members));
  } else {
    static_assert(sizeof(T) == 0, "no JSON value for this type");
  }
  return out;
}

template <typename T>
void debug_into(std::string& out, const T& v) {
  if constexpr (Described<T>) {
    const auto& table = table_of<T>();
    out += table.name;
    out += " { ";
    bool first = true;
    for (const auto& f : table.list) {
      if (!first) out += ", ";
      first = false;
      out += f.key;
      out += ": ";
      Writer w(Writer::Style::Compact);
      f.write(w, v);
      out += w.text();
    }
    out += " }";
  } else {
    Writer w(Writer::Style::Compact);
    write(w, v);
    out += w.text();
  }
}

}  // namespace detail

namespace detail {

void debug_string(std::string& out, std::string_view s);     // quoted, with \" \\ \n \t \r and \u{..} escapes
void debug_number(std::string& out, double d, bool single);  // shortest, always with a point; NaN, inf, -inf

template <typename T>
void debug_form_into(std::string& out, const T& v);

template <typename L>
void debug_sequence(std::string& out, const L& list, char open, char close) {
  out += open;
  bool first = true;
  for (const auto& e : list) {
    if (!first) out += ", ";
    first = false;
    debug_form_into(out, e);
  }
  out += close;
}

template <typename T>
void debug_form_into(std::string& out, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    debug_number(out, static_cast<double>(v), sizeof(T) == 4);
  } else if constexpr (std::is_same_v<T, std::string>) {
    debug_string(out, v);
  } else if constexpr (NamedEnum<T>) {
    out += name_of(v);
  } else if constexpr (NamedVariant<T>) {
    const std::string_view name = VariantNames<T>::values[v.index()];
    std::visit(
        [&](const auto& alt) {
          using A = std::decay_t<decltype(alt)>;
          if constexpr (std::is_empty_v<A>) {
            out += name;
          } else if constexpr (Described<A>) {
            debug_form_into(out, alt);  // a struct variant shows as its record
          } else if constexpr (IsTuple<A>::value) {
            out += name;
            out += '(';
            bool first = true;
            std::apply(
                [&](const auto&... e) { ((out += first ? "" : ", ", first = false, debug_form_into(out, e)), ...); },
                alt);
            out += ')';
          } else {
            out += name;
            out += '(';
            debug_form_into(out, alt);
            out += ')';
          }
        },
        v);
  } else if constexpr (Described<T>) {
    const auto& table = table_of<T>();
    out += table.name;
    out += " { ";
    bool first = true;
    for (const auto& f : table.list) {
      if (!first) out += ", ";
      first = false;
      out += f.key;
      out += ": ";
      f.debug_form(out, v);
    }
    out += " }";
  } else if constexpr (IsOptional<T>::value) {
    if (v) {
      out += "Some(";
      debug_form_into(out, *v);
      out += ')';
    } else {
      out += "None";
    }
  } else if constexpr (IsTuple<T>::value) {
    out += '(';
    bool first = true;
    std::apply([&](const auto&... e) { ((out += first ? "" : ", ", first = false, debug_form_into(out, e)), ...); }, v);
    out += ')';
  } else if constexpr (IsVector<T>::value || IsStdArray<T>::value || IsSet<T>::value) {
    debug_sequence(out, v, '[', ']');
  } else {
    Writer w(Writer::Style::Compact);
    write(w, v);
    out += w.text();
  }
}

}  // namespace detail

// A member of a record in its field table: `field<&Offer::item>("item")`.
template <auto M>
struct MemberPointer;
template <typename R, typename T, T R::*M>
struct MemberPointer<M> {
  using Record = R;
  using Type = T;
};

template <auto M>
constexpr FieldDef<typename MemberPointer<M>::Record> field(std::string_view key, Absent absent = Absent::Required) {
  using R = typename MemberPointer<M>::Record;
  return FieldDef<R>{
      key,
      absent,
      [](const Value& v, R& r) { return json::read(v, r.*M); },
      [](detail::Pull& in, R& r) { return detail::pull(in, r.*M); },
      [](Writer& w, const R& r) { json::write(w, r.*M); },
      [](const R& r) { return json::to_value(r.*M); },
      [](std::string& out, const R& r) { detail::debug_form_into(out, r.*M); },
  };
}

// The record's JSON text.
template <typename T>
std::string to_text(const T& v, Writer::Style style = Writer::Style::Pretty) {
  // Texts of one type tend to keep their size from one write to the next
  // (a battle's state every turn): start with room for the last one seen.
  static thread_local std::size_t last_size = 0;
  Writer w(style, last_size + last_size / 4);
  write(w, v);
  std::string text = w.take();
  last_size = text.size();
  return text;
}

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

// Reads a record from a value tree (taken over; made a tree first).
template <typename T>
Result<T> from_value(Value v) {
  const Value t = tree(std::move(v));
  T out{};
  LUMO_TRY(read(t, out));
  return out;
}

// The form a developer's trace shows a record in: "Name { key: value, ... }"
// with None / Some(..), (a, b) for pairs, [..] for lists, Name(..) for variants.
template <typename T>
std::string debug_form(const T& v) {
  std::string out;
  detail::debug_form_into(out, v);
  return out;
}

// "Name { key: value, ... }" with the values in compact JSON.
template <typename T>
std::string debug(const T& v) {
  std::string out;
  detail::debug_into(out, v);
  return out;
}

}  // namespace lumo::core::json
