// The JSON writer: compact or pretty text of stored values and records,
// their value trees (`to_value`) and the forms a developer's trace shows.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/fnv.hpp"
#include "core/json.hpp"

namespace lumo::core::json {

// Writes a value the way every file of the program is written: two spaces per
// level, "key": value, empty arrays and objects as [] and {}, no final line break.
std::string pretty(const nlohmann::ordered_json& value);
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
  // A value given as its JSON text (one whole value), written as it stands.
  void json_text(std::string_view text) {
    before_value();
    put(text);
  }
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

  // How many numbers that are not finite were written as null: a text that
  // does not hold the value it was written from.
  std::size_t non_finite() const { return non_finite_; }

  std::string_view text() const { return {reinterpret_cast<const char*>(buf_.get()), used_}; }
  std::string take() {
    std::string out(text());
    used_ = 0;
    non_finite_ = 0;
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
  std::size_t non_finite_ = 0;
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

// The order a record's members and a map's keys are written in.
enum class Order : std::uint8_t {
  // As the record declares them and as the map holds them; floats at their own precision.
  Declared,
  // As `to_value` builds the tree: a record's members and a map's keys in byte
  // order (the last of a repeated key kept), each float as the double it widens to.
  Tree,
};

template <Order O, typename T>
void write_in(Writer& w, const T& v);
}  // namespace detail

template <typename T>
void write(Writer& w, const T& v) {
  detail::write_in<detail::Order::Declared>(w, v);
}
// Writes the text that `write_value(w, to_value(v))` writes, straight from
// the value with no tree in between.
template <typename T>
void write_as_value(Writer& w, const T& v) {
  detail::write_in<detail::Order::Tree>(w, v);
}
// Writes a value as it stands: an object's members in the order they hold.
void write_value(Writer& w, const Value& v);

namespace detail {
template <typename T>
Value to_value_of(const T& v);
}  // namespace detail

namespace detail {

// One member of a record: a member of its own kind is written as its tree
// holds it where the order is the tree's.
template <Order O, typename Op, typename R>
void write_field(Writer& w, const R& r) {
  if constexpr (ByMember<Op>)
    write_in<O>(w, r.*Op::member);
  else if constexpr (O == Order::Declared)
    Op::write(w, r);
  else
    write_value(w, Op::to_value(r));
}

// A record written member by member in its table's order.
template <typename R, typename... Op>
void write_record(Writer& w, const R& v, const Fields<R, Op...>& table) {
  // Member names are the program's own: checked once that they need no escape.
  static const bool plain = std::all_of(table.list.begin(), table.list.end(), [](const FieldKey& f) {
    return std::none_of(f.key.begin(), f.key.end(),
                        [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
  });
  if (plain && w.compact()) {
    static const RecordKeys keys(table.list);
    w.begin_record();
    // Each member's writer is called directly, so that the whole record is written in one piece.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((w.record_key(keys.at(I)), write_field<Order::Declared, Op, R>(w, v)), ...);
    }
    (std::index_sequence_for<Op...>{});
    w.end_record();
    return;
  }
  w.begin_object();
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((plain ? w.plain_key(table.list[I].key) : w.key(table.list[I].key), write_field<Order::Declared, Op, R>(w, v)),
     ...);
  }
  (std::index_sequence_for<Op...>{});
  w.end_object();
}

// The members of a record as its tree holds them: in byte order of their keys, the last of a repeated key kept.
template <std::size_t N>
std::vector<std::size_t> tree_order(const std::array<FieldKey, N>& list) {
  std::vector<std::size_t> order(N);
  for (std::size_t i = 0; i < N; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return list[a].key < list[b].key; });
  std::vector<std::size_t> kept;
  for (const std::size_t i : order) {
    if (!kept.empty() && list[kept.back()].key == list[i].key)
      kept.back() = i;
    else
      kept.push_back(i);
  }
  return kept;
}

// A record written as its tree holds it.
template <typename R, typename... Op>
void write_record_in_tree_order(Writer& w, const R& v, const Fields<R, Op...>& table) {
  static constexpr std::array<void (*)(Writer&, const R&), sizeof...(Op)> writers{&write_field<Order::Tree, Op, R>...};
  static const std::vector<std::size_t> order = tree_order(table.list);
  w.begin_object();
  for (const std::size_t i : order) {
    w.key(table.list[i].key);
    writers[i](w, v);
  }
  w.end_object();
}

// A map keyed by numbers or strings, its keys as text: in the map's own order,
// or in byte order where the order is the tree's.
template <Order O, typename M>
void write_map(Writer& w, const M& v) {
  w.begin_object();
  if constexpr (O == Order::Declared) {
    for (const auto& [k, e] : v) {
      if constexpr (IsIntMap<M>::value)
        w.key(std::to_string(k));
      else
        w.key(k);
      write_in<O>(w, e);
    }
  } else {
    // A map's keys are unique: sorted once as text.
    std::vector<std::pair<std::string, const typename M::mapped_type*>> entries;
    entries.reserve(v.size());
    for (const auto& [k, e] : v) {
      if constexpr (IsIntMap<M>::value)
        entries.emplace_back(std::to_string(k), &e);
      else
        entries.emplace_back(k, &e);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [k, e] : entries) {
      w.key(k);
      write_in<O>(w, *e);
    }
  }
  w.end_object();
}

template <Order O, typename T>
void write_in(Writer& w, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    w.boolean(v);
  } else if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_signed_v<T>)
      w.integer(static_cast<std::int64_t>(v));
    else
      w.integer(static_cast<std::uint64_t>(v));
  } else if constexpr (std::is_floating_point_v<T>) {
    if constexpr (O == Order::Tree)
      w.number(static_cast<double>(v));
    else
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
  } else if constexpr (NamedEnum<T>) {
    w.string(name_of(v));
  } else if constexpr (NamedVariant<T>) {
    const std::string_view name = VariantNames<T>::values[v.index()];
    std::visit(
        [&](const auto& alt) {
          if constexpr (std::is_empty_v<std::decay_t<decltype(alt)>>) {
            w.string(name);
          } else {
            w.begin_object();
            w.key(name);
            write_in<O>(w, alt);
            w.end_object();
          }
        },
        v);
  } else if constexpr (Described<T>) {
    if constexpr (O == Order::Declared)
      write_record(w, v, table_of<T>());
    else
      write_record_in_tree_order(w, v, table_of<T>());
  } else if constexpr (IsOptional<T>::value) {
    if (v)
      write_in<O>(w, *v);
    else
      w.null();
  } else if constexpr (IsTuple<T>::value) {
    w.begin_array();
    std::apply([&](const auto&... e) { (write_in<O>(w, e), ...); }, v);
    w.end_array();
  } else if constexpr (IsVector<T>::value || IsStdArray<T>::value || IsSet<T>::value) {
    w.begin_array();
    for (const auto& e : v) write_in<O>(w, e);
    w.end_array();
  } else if constexpr (IsIntMap<T>::value || IsStringMap<T>::value) {
    write_map<O>(w, v);
  } else {
    static_assert(sizeof(T) == 0, "no JSON writing for this type");
  }
}

}  // namespace detail

// Writes the member of `r` at `index` in its table's order (nothing past the last).
template <Described R>
void write_member(Writer& w, const R& r, std::size_t index) {
  [&]<typename... Op>(const Fields<R, Op...>&) {
    static constexpr std::array<void (*)(Writer&, const R&), sizeof...(Op)> writers{
        &detail::write_field<detail::Order::Declared, Op, R>...};
    if (index < writers.size()) writers[index](w, r);
  }(table_of<R>());
}

// The value as a tree, the way `tree` would give it back from its text.
template <typename T>
Value to_value(const T& v) {
  return detail::to_value_of(v);
}

namespace detail {

template <typename Op, typename R>
Value field_value(const R& r) {
  if constexpr (ByMember<Op>)
    return to_value_of(r.*Op::member);
  else
    return Op::to_value(r);
}

template <typename R, typename... Op>
Value record_value(const R& v, const Fields<R, Op...>& table) {
  std::vector<Member> members;
  members.reserve(sizeof...(Op));
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (members.push_back(Member{std::string(table.list[I].key), {}, field_value<Op, R>(v)}), ...);
  }
  (std::index_sequence_for<Op...>{});
  return make_object(std::move(members));
}

template <typename T>
void debug_form_into(std::string& out, const T& v);

// One member's value in a record's debug text: in compact JSON, or in its debug form.
template <bool Compact, typename Op, typename R>
void debug_field(std::string& out, const R& r) {
  if constexpr (Compact) {
    Writer w(Writer::Style::Compact);
    write_field<Order::Declared, Op, R>(w, r);
    out += w.text();
  } else if constexpr (ByMember<Op>) {
    debug_form_into(out, r.*Op::member);
  } else {
    Op::debug_form(out, r);
  }
}

// "Name { key: value, ... }".
template <bool Compact, typename R, typename... Op>
void record_debug(std::string& out, const R& v, const Fields<R, Op...>& table) {
  out += table.name;
  out += " { ";
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((out += I > 0 ? ", " : "", out += table.list[I].key, out += ": ", debug_field<Compact, Op, R>(out, v)), ...);
  }
  (std::index_sequence_for<Op...>{});
  out += " }";
}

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
    return record_value(v, table_of<T>());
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
    record_debug<true>(out, v, table_of<T>());
  } else {
    Writer w(Writer::Style::Compact);
    write(w, v);
    out += w.text();
  }
}

}  // namespace detail

namespace detail {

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
    record_debug<false>(out, v, table_of<T>());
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
