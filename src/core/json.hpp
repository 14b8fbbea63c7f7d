// JSON values and strict reading bound to records.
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
// That one table drives the reader over a value tree (`from_value`, here),
// the reader over text (`from_text`, core/json_pull.hpp) and the writer
// (`to_text`, compact or pretty, `to_value` and `debug`, core/json_write.hpp).
// Each of those is compiled only where it is used. A value tree (`tree`) holds an object's members once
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

// One saved member of a record: its key, what its absence gives, and `Op`,
// the type that reads and writes it. `field<&R::m>` binds a member by
// pointer; a caller may give a type of its own with static `read`, `pull`,
// `write`, `to_value` and `debug_form` over the record (see MemberField).
// The table holds types, not function pointers, so that describing a record
// compiles nothing: each way of reading or writing it is made where it is used.
template <typename Op>
struct FieldDef {
  std::string_view key;
  Absent absent = Absent::Required;
};

// A member's key and what its absence gives, as a table lists them.
struct FieldKey {
  std::string_view key;
  Absent absent = Absent::Required;
};

// The description of a record: its name for errors and its saved members in declaration order.
template <typename R, typename... Op>
struct Fields {
  static constexpr std::size_t size = sizeof...(Op);
  std::string_view name;
  std::array<FieldKey, sizeof...(Op)> list;

  // The member with exactly that key, or size.
  constexpr std::size_t index(std::string_view key) const {
    for (std::size_t i = 0; i < size; ++i)
      if (list[i].key == key) return i;
    return size;
  }
};

template <typename R, typename... Op>
constexpr Fields<R, Op...> fields(std::string_view name, FieldDef<Op>... f) {
  return Fields<R, Op...>{name, {FieldKey{f.key, f.absent}...}};
}

template <typename T>
concept Described = requires {
  json_fields(std::type_identity<T>{});
};

// The field table of a described record, built once.
template <Described T>
const auto& table_of() {
  static const auto table = json_fields(std::type_identity<T>{});
  return table;
}

// A member of a record in its field table: `field<&Offer::item>("item")`.
template <auto M>
struct MemberPointer;
template <typename R, typename T, T R::*M>
struct MemberPointer<M> {
  using Record = R;
  using Type = T;
};

// The member M of its record, read and written as its own type.
template <auto M>
struct MemberField {
  static constexpr auto member = M;
};

template <auto M>
constexpr FieldDef<MemberField<M>> field(std::string_view key, Absent absent = Absent::Required) {
  return {key, absent};
}

namespace detail {
// A field read and written by its own type rather than through a member pointer.
template <typename Op>
concept ByMember = requires {
  Op::member;
};
}  // namespace detail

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

// A variant whose names carry `type` (the enumeration's name) words its
// tuple alternatives' errors "tuple variant Type::Name [with N elements]".
template <typename V>
concept TypedVariant = requires {
  { VariantNames<V>::type } -> std::convertible_to<std::string_view>;
};

template <typename V, std::size_t I, typename T>
Result<void> read_tuple_alternative(const Value* data, const Value& whole, T& alt) {
  const std::string expected = fmt::format("tuple variant {}::{}", VariantNames<V>::type, VariantNames<V>::values[I]);
  if (data == nullptr) return std::unexpected(invalid_type(whole, expected));
  if (data->kind != Value::Kind::Array) return std::unexpected(invalid_type(*data, expected));
  constexpr std::size_t n = std::tuple_size_v<T>;
  if (data->items.size() < n)
    return std::unexpected(short_array(*data, data->items.size(), fmt::format("{} with {} elements", expected, n)));
  if (auto r = read_tuple(*data, alt, std::make_index_sequence<n>{}); !r) return r;
  if (data->items.size() > n) return std::unexpected(long_array(*data, n));
  return {};
}

template <typename V, std::size_t I = 0>
Result<void> read_alternative(std::size_t index, const Value* data, const Value& whole, V& out) {
  if constexpr (I < std::variant_size_v<V>) {
    if (index != I) return read_alternative<V, I + 1>(index, data, whole, out);
    using T = std::variant_alternative_t<I, V>;
    T alt{};
    if constexpr (TypedVariant<V> && IsTuple<T>::value) {
      if (auto r = read_tuple_alternative<V, I>(data, whole, alt); !r) return r;
    } else if constexpr (!std::is_empty_v<T>) {
      // A variant's fields are the variant's own, not a record of their own:
      // missing or of another kind, they are refused as a struct variant.
      if constexpr (Described<T>) {
        if (data == nullptr) return std::unexpected(invalid_type(whole, "struct variant"));
        if (data->kind != Value::Kind::Object && data->kind != Value::Kind::Array)
          return std::unexpected(invalid_type(*data, "struct variant"));
      } else {
        if (data == nullptr)
          return std::unexpected(invalid_type(whole, fmt::format("{} variant", VariantNames<V>::values[I])));
      }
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

// Parses `text` and binds the whole of it to `out`.
template <typename T>
Result<void> read_text(std::string_view text, T& out) {
  auto v = parse(text);
  if (!v) return std::unexpected(std::move(v).error());
  return read(*v, out);
}

namespace detail {

Value make_object(std::vector<Member> members);  // sorts by key bytes, the last repeated key kept
Value make_array(std::vector<Value> items);
Value make_string(std::string s);
Value make_number(double d);                              // null when not finite
void debug_string(std::string& out, std::string_view s);  // quoted, with \" \\ \n \t \r and \u{..} escapes

// "struct {name} with {n} elements" ("element" for one).
std::string length_text(std::string_view name, std::size_t n);
Error missing_field(std::string_view key, const Value& object);
Error duplicate_field(const Member& m);

template <typename Op, typename R>
Result<void> read_field(const Value& v, R& r) {
  if constexpr (ByMember<Op>)
    return json::read(v, r.*Op::member);
  else
    return Op::read(v, r);
}

template <typename R, typename... Op>
Result<void> read_record_in(const Value& v, R& out, const Fields<R, Op...>& table) {
  constexpr std::size_t n = sizeof...(Op);
  static constexpr std::array<Result<void> (*)(const Value&, R&), n> readers{&read_field<Op, R>...};
  R record{};
  if (v.kind == Value::Kind::Object) {
    std::array<bool, n> seen{};
    for (const Member& m : v.members) {
      const std::size_t i = table.index(m.key);
      if (i == n) continue;
      if (seen[i]) return std::unexpected(duplicate_field(m));
      seen[i] = true;
      if (auto r = readers[i](m.value, record); !r) return r;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (!seen[i] && table.list[i].absent == Absent::Required)
        return std::unexpected(missing_field(table.list[i].key, v));
  } else if (v.kind == Value::Kind::Array) {
    const std::size_t given = std::min(v.items.size(), n);
    for (std::size_t i = 0; i < given; ++i)
      if (auto r = readers[i](v.items[i], record); !r) return r;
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

template <Described R>
Result<void> read_record(const Value& v, R& out) {
  return read_record_in(v, out, table_of<R>());
}

}  // namespace detail

// Reads a record from a value tree (taken over; made a tree first).
template <typename T>
Result<T> from_value(Value v) {
  const Value t = tree(std::move(v));
  T out{};
  LUMO_TRY(read(t, out));
  return out;
}

}  // namespace lumo::core::json
