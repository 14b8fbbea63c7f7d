/*
 * Turns plain bytes into compressed streams and generates the sample bytes to feed them. The LZ
 * encoders share one loop, encode_lz: it asks MatchFinder for a back-reference, hands it to a
 * format-specific lambda that packs it into bytes, and lets FlagStream interleave the flag bytes.
 * The Huffman path counts symbols, merges them into a tree, has tree_table serialise it and then
 * appends the code bits. nintendo_file and corvan_file put a header before such payloads, while
 * encode_blz runs the LZ loop over reversed data and checks its result with the decoder. No state
 * outlives a call.
 */
#include "support/compression_writer.hpp"

#include <algorithm>
#include <array>
#include <queue>
#include <stdexcept>
#include <string_view>

#include "formats/bytes.hpp"
#include "formats/compression/blz.hpp"

namespace lumo::test {
namespace {

using formats::compression::CorvanMethod;
using formats::compression::NintendoKind;

// A length of 0 means nothing was found. The distance counts back from the current position, so 1
// is the previous byte.
struct Match {
  std::size_t length = 0;
  std::size_t distance = 0;
};

// Hash chains over 3-byte prefixes; positions are inserted as the encoder
// walks past them.
class MatchFinder {
 public:
  MatchFinder(ByteSpan data, std::size_t min_distance, std::size_t max_distance, std::size_t max_length)
      : data_(data),
        min_distance_(min_distance),
        max_distance_(max_distance),
        max_length_(max_length),
        head_(std::size_t{1} << kHashBits, -1),
        prev_(data.size(), -1) {}

  // Walks one hash chain from the newest candidate to the oldest and keeps the longest match.
  // Colliding prefixes share a chain, so the result can be shorter than 3 bytes; encode_lz then
  // writes a literal.
  Match find(std::size_t pos) const {
    Match best;
    if (pos + 3 > data_.size()) return best;
    // The cap on the remaining bytes keeps the comparison below from reading past the end of the
    // data.
    const std::size_t limit = std::min(max_length_, data_.size() - pos);
    std::int64_t candidate = head_[hash(pos)];
    for (int depth = 0; candidate >= 0 && depth < kDepth; ++depth) {
      const auto c = static_cast<std::size_t>(candidate);
      const std::size_t distance = pos - c;
      // Distances only grow along a chain, so every later candidate would be too far as well.
      if (distance > max_distance_) break;
      // A candidate that is too near is skipped, not a reason to stop, because older ones may
      // still qualify.
      if (distance >= min_distance_) {
        // The source may run on past pos, so a match can overlap its own output: in "aaaaaa" at
        // position 1, distance 1 gives length 5.
        std::size_t len = 0;
        while (len < limit && data_[c + len] == data_[pos + len]) ++len;
        // The strict comparison keeps the nearest of several equally long matches.
        if (len > best.length) best = {len, distance};
        if (len == limit) break;
      }
      candidate = prev_[c];
    }
    return best;
  }

  // Puts pos at the head of its chain. Positions must arrive once each and in increasing order,
  // since find relies on chains running from new to old. The last two positions have no 3-byte
  // prefix and are left out.
  void insert(std::size_t pos) {
    if (pos + 3 > data_.size()) return;
    const std::size_t h = hash(pos);
    prev_[pos] = head_[h];
    head_[h] = static_cast<std::int64_t>(pos);
  }

 private:
  static constexpr int kHashBits = 16;
  // Bounds the work on repetitive data, where one chain can hold nearly every position; a longer
  // match further down is then missed.
  static constexpr int kDepth = 48;

  std::size_t hash(std::size_t pos) const {
    const std::uint32_t v =
        static_cast<std::uint32_t>(data_[pos]) << 16 | static_cast<std::uint32_t>(data_[pos + 1]) << 8 | data_[pos + 2];
    // The multiplication wraps at 32 bits and the top 16 bits are kept, so the result always fits
    // head_, which has 1 << 16 entries.
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  // Only a view: the bytes must outlive the finder.
  ByteSpan data_;
  std::size_t min_distance_;
  std::size_t max_distance_;
  std::size_t max_length_;
  std::vector<std::int64_t> head_;
  std::vector<std::int64_t> prev_;
};

// Groups tokens under flag bytes whose bits run from bit 7 down.
class FlagStream {
 public:
  void literal(std::uint8_t b) {
    next_flag(false);
    out_.push_back(b);
  }
  void reference(std::initializer_list<std::uint8_t> bytes) {
    next_flag(true);
    out_.insert(out_.end(), bytes);
  }
  std::vector<std::uint8_t> take() { return std::move(out_); }

 private:
  // Claims the next flag bit, opening a new flag byte when the current one is used up. It must run
  // before the token's bytes are appended so that the flag byte precedes its eight tokens. A
  // literal followed by a reference gives the flag byte 0x40; bits left over in the last group
  // stay 0.
  void next_flag(bool set) {
    if (bit_ == 0) {
      flag_at_ = out_.size();
      out_.push_back(0);
      bit_ = 8;
    }
    --bit_;
    if (set) out_[flag_at_] = static_cast<std::uint8_t>(out_[flag_at_] | 1u << bit_);
  }

  std::vector<std::uint8_t> out_;
  // An index rather than a pointer, because out_ reallocates as it grows.
  std::size_t flag_at_ = 0;
  // Flag bits still free in the current byte; starting at 0 makes the first token open one.
  int bit_ = 0;
};

// Greedy parse: the longest match at each position when it is at least 3.
template <typename EmitReference>
std::vector<std::uint8_t> encode_lz(ByteSpan data, std::size_t min_distance, std::size_t max_distance,
                                    std::size_t max_length, EmitReference&& emit) {
  MatchFinder finder(data, min_distance, max_distance, max_length);
  FlagStream out;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const Match m = finder.find(pos);
    if (m.length >= 3) {
      emit(out, m);
      // Positions inside the match are inserted too, so later matches can start in the middle of
      // it.
      for (std::size_t k = 0; k < m.length; ++k) finder.insert(pos + k);
      pos += m.length;
    } else {
      out.literal(data[pos]);
      finder.insert(pos);
      ++pos;
    }
  }
  return out.take();
}

std::uint8_t u8(std::size_t v) { return static_cast<std::uint8_t>(v); }

struct Node {
  int left = -1;  // both -1 for a leaf
  int right = -1;
  std::uint8_t symbol = 0;
  bool leaf() const { return left < 0; }
};

// Lays the tree out as the decoder walks it: the root at index 1, then pairs
// of children. A node's pair must lie at most 63 pairs after the node's own,
// so the next pair is the one of the most urgent waiting node when some
// deadline is near, otherwise the one of the node with the smallest subtree,
// which keeps the number of waiting nodes low.
std::vector<std::uint8_t> tree_table(const std::vector<Node>& nodes, int root) {
  std::vector<int> subtree(nodes.size(), 0);
  // Counts the inner nodes at or below n, which is also the number of pairs that subtree will
  // need. Leaves count 0. The lambda takes itself as a parameter in order to recurse.
  const auto count = [&](auto&& self, int n) -> int {
    if (nodes[static_cast<std::size_t>(n)].leaf()) return 0;
    const auto& node = nodes[static_cast<std::size_t>(n)];
    return subtree[static_cast<std::size_t>(n)] = 1 + self(self, node.left) + self(self, node.right);
  };
  count(count, root);

  struct Waiting {
    int node;
    std::size_t index;  // of the node's own byte in the table
    std::int64_t pair;  // of the node's own pair (-1 for the root)
  };
  // Byte 0 is filled in at the end and byte 1 belongs to the root, so pair p starts at index 2 +
  // 2p.
  std::vector<std::uint8_t> table(2, 0);
  std::vector<Waiting> waiting{{root, 1, -1}};
  std::int64_t pair = 0;
  while (!waiting.empty()) {
    std::vector<std::int64_t> slack;
    // The slack is how many other pairs may still be placed before this node's pair falls out of
    // reach of a 6-bit offset.
    for (const auto& w : waiting) slack.push_back(63 - (pair - w.pair - 1));
    std::sort(slack.begin(), slack.end());
    // A negative slack would need an offset above 63, which would spill into the two leaf bits of
    // the node byte.
    if (slack.front() < 0) throw std::runtime_error("Huffman : arbre impossible à ranger");
    bool urgent = false;
    // With slacks sorted, the node at rank i must wait for i others. If i reaches its slack there
    // is no room left to choose freely, and the oldest pair, which has the earliest deadline, goes
    // first.
    for (std::size_t i = 0; i < slack.size(); ++i) urgent = urgent || static_cast<std::int64_t>(i) >= slack[i];
    const auto pick = std::min_element(waiting.begin(), waiting.end(), [&](const Waiting& a, const Waiting& b) {
      if (urgent) return a.pair < b.pair;
      const int sa = subtree[static_cast<std::size_t>(a.node)];
      const int sb = subtree[static_cast<std::size_t>(b.node)];
      return sa != sb ? sa < sb : a.pair < b.pair;
    });
    // Copied because the erase below invalidates the iterator, and the later push_back calls may
    // move the vector.
    const Waiting w = *pick;
    waiting.erase(pick);
    const Node& node = nodes[static_cast<std::size_t>(w.node)];
    const std::size_t at = table.size();
    // The low 6 bits hold the number of pairs skipped after the node's own pair. Bit 7 marks a
    // left leaf and bit 6 a right leaf, so a root with two leaves becomes 0xC0.
    std::uint8_t byte = static_cast<std::uint8_t>(pair - w.pair - 1);
    int side = 0;
    for (const int child : {node.left, node.right}) {
      const Node& c = nodes[static_cast<std::size_t>(child)];
      if (c.leaf()) {
        byte = static_cast<std::uint8_t>(byte | (side == 0 ? 0x80 : 0x40));
        table.push_back(c.symbol);
      } else {
        // Reserves the child's byte; it is written once that child's own pair has been placed.
        table.push_back(0);
        waiting.push_back({child, at + static_cast<std::size_t>(side), pair});
      }
      ++side;
    }
    table[w.index] = byte;
    ++pair;
  }
  // Holds the pair count. 256 leaves give 255 pairs, which still fits one byte.
  table[0] = static_cast<std::uint8_t>((table.size() - 2) / 2);
  return table;
}

}  // namespace

std::vector<std::uint8_t> encode_lz10(ByteSpan data) {
  // A length of 3 to 18 is stored as 0 to 15 and a distance of 1 to 0x1000 as 0 to 0xFFF. Length 5
  // at distance 0x123 becomes 0x21 0x22.
  return encode_lz(data, 1, 0x1000, 18, [](FlagStream& out, const Match& m) {
    const std::size_t d = m.distance - 1;
    out.reference({u8((m.length - 3) << 4 | d >> 8), u8(d)});
  });
}

std::vector<std::uint8_t> encode_lz11(ByteSpan data) {
  // Three reference sizes, told apart by the first high nibble. Lengths up to 16 store length - 1,
  // which is at least 2, leaving 0 for the 8-bit length form and 1 for the 16-bit one. Length 20
  // stores 3, so its first byte is 0x00 and the second starts with nibble 3.
  return encode_lz(data, 1, 0x1000, 0xFFFF + 0x111, [](FlagStream& out, const Match& m) {
    const std::size_t d = m.distance - 1;
    if (m.length <= 16) {
      out.reference({u8((m.length - 1) << 4 | d >> 8), u8(d)});
    } else if (m.length <= 0xFF + 0x11) {
      const std::size_t l = m.length - 0x11;
      out.reference({u8(l >> 4), u8((l & 0x0F) << 4 | d >> 8), u8(d)});
    } else {
      const std::size_t l = m.length - 0x111;
      out.reference({u8(0x10 | l >> 12), u8(l >> 4), u8((l & 0x0F) << 4 | d >> 8), u8(d)});
    }
  });
}

std::vector<std::uint8_t> encode_huffman(ByteSpan data, int bits) {
  if (bits != 4 && bits != 8) throw std::invalid_argument("Huffman : 4 ou 8 bits");
  std::vector<std::uint8_t> symbols;
  for (const std::uint8_t b : data) {
    if (bits == 8) {
      symbols.push_back(b);
    } else {
      // The low nibble comes first: 0xAB gives the symbols 0xB, then 0xA.
      symbols.push_back(b & 0x0F);
      symbols.push_back(static_cast<std::uint8_t>(b >> 4));
    }
  }
  std::array<std::uint64_t, 256> freq{};
  for (const std::uint8_t s : symbols) ++freq[s];

  std::vector<Node> nodes;
  using Item = std::pair<std::uint64_t, int>;  // weight, node
  // A min-heap; equal weights fall back to the node index, which makes the tree the same on every
  // run.
  std::priority_queue<Item, std::vector<Item>, std::greater<>> heap;
  for (int s = 0; s < 256; ++s) {
    if (freq[static_cast<std::size_t>(s)] == 0) continue;
    nodes.push_back({-1, -1, static_cast<std::uint8_t>(s)});
    heap.emplace(freq[static_cast<std::size_t>(s)], static_cast<int>(nodes.size() - 1));
  }
  // The walk needs at least two leaves.
  while (heap.size() < 2) {
    // Flipping the lowest bit gives a symbol that differs from the first and stays within 4 bits
    // when that one does. Empty input gets the leaves 0 and 1.
    const std::uint8_t other = nodes.empty() ? 0 : static_cast<std::uint8_t>(nodes[0].symbol ^ 1);
    nodes.push_back({-1, -1, other});
    heap.emplace(0, static_cast<int>(nodes.size() - 1));
  }
  while (heap.size() > 1) {
    const Item a = heap.top();
    heap.pop();
    const Item b = heap.top();
    heap.pop();
    nodes.push_back({a.second, b.second, 0});
    heap.emplace(a.first + b.first, static_cast<int>(nodes.size() - 1));
  }
  const int root = heap.top().second;
  std::vector<std::uint8_t> out = tree_table(nodes, root);

  std::array<std::vector<bool>, 256> codes;
  const auto assign = [&](auto&& self, int n, std::vector<bool>& path) -> void {
    const Node& node = nodes[static_cast<std::size_t>(n)];
    if (node.leaf()) {
      // The root is never a leaf here, so every used symbol has a code of at least one bit.
      codes[node.symbol] = path;
      return;
    }
    path.push_back(false);
    self(self, node.left, path);
    path.back() = true;
    self(self, node.right, path);
    path.pop_back();
  };
  std::vector<bool> path;
  assign(assign, root, path);

  std::uint32_t word = 0;
  int used = 0;
  for (const std::uint8_t s : symbols) {
    for (const bool bit : codes[s]) {
      // Bits fill each word from bit 31 down, so the first code bit of the stream is the highest.
      word |= static_cast<std::uint32_t>(bit) << (31 - used);
      if (++used == 32) {
        formats::append_u32(out, word);
        word = 0;
        used = 0;
      }
    }
  }
  // The last word is padded with zero bits; empty data adds no word after the tree.
  if (used > 0) formats::append_u32(out, word);
  return out;
}

std::vector<std::uint8_t> encode_rle(ByteSpan data) {
  std::vector<std::uint8_t> out;
  std::size_t pos = 0;
  // Length of the run starting at p, capped at 130, the longest that a 7-bit count biased by 3 can
  // express. p must be a valid index.
  const auto run_at = [&](std::size_t p) {
    std::size_t n = 1;
    while (p + n < data.size() && n < 130 && data[p + n] == data[p]) ++n;
    return n;
  };
  while (pos < data.size()) {
    const std::size_t run = run_at(pos);
    if (run >= 3) {
      // Five equal bytes become 0x82 and the byte.
      out.push_back(u8(0x80 | (run - 3)));
      out.push_back(data[pos]);
      pos += run;
      continue;
    }
    // A literal block stops at 128 bytes or where a run of 3 starts. It takes at least one byte,
    // since the run at pos was just found to be shorter than 3, so the count below cannot wrap.
    std::size_t end = pos;
    while (end < data.size() && end - pos < 128 && run_at(end) < 3) ++end;
    out.push_back(u8(end - pos - 1));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(end));
    pos = end;
  }
  return out;
}

std::vector<std::uint8_t> nintendo_file(NintendoKind kind, ByteSpan data) {
  // Indexed by the numeric value of kind, so the order must follow the enumerators.
  const std::array<std::uint8_t, 5> types = {0x10, 0x11, 0x24, 0x28, 0x30};
  const auto size = static_cast<std::uint32_t>(data.size());
  // A short size of 0 signals that a 32-bit size follows, which is why empty data takes the
  // extended form too. 0x1234 bytes as Lz10 give the single word 0x00123410.
  const bool extended = size == 0 || size >= (1u << 24);
  const std::uint32_t short_size = extended ? 0 : size;
  std::vector<std::uint8_t> out;
  formats::append_u32(out, short_size << 8 | types[static_cast<std::size_t>(kind)]);
  if (extended) formats::append_u32(out, size);
  std::vector<std::uint8_t> payload;
  switch (kind) {
    case NintendoKind::Lz10: payload = encode_lz10(data); break;
    case NintendoKind::Lz11: payload = encode_lz11(data); break;
    case NintendoKind::Huffman4: payload = encode_huffman(data, 4); break;
    case NintendoKind::Huffman8: payload = encode_huffman(data, 8); break;
    case NintendoKind::Rle: payload = encode_rle(data); break;
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

std::vector<std::uint8_t> corvan_file(CorvanMethod method, ByteSpan data) {
  std::vector<std::uint8_t> out;
  // The method occupies the low 3 bits under the size: 100 bytes give 0x320 plus the method value.
  formats::append_u32(out, static_cast<std::uint32_t>(data.size()) << 3 | static_cast<std::uint32_t>(method));
  std::vector<std::uint8_t> payload;
  switch (method) {
    case CorvanMethod::None: payload.assign(data.begin(), data.end()); break;
    case CorvanMethod::Lz10: payload = encode_lz10(data); break;
    case CorvanMethod::Huffman4: payload = encode_huffman(data, 4); break;
    case CorvanMethod::Huffman8: payload = encode_huffman(data, 8); break;
    case CorvanMethod::Rle: payload = encode_rle(data); break;
  }
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Each round encodes everything after the first `plain` bytes and tries decoding it. When `plain`
// reaches the data size, including for empty data, there is nothing to encode and the result is
// empty.
std::optional<std::vector<std::uint8_t>> encode_blz(ByteSpan data, std::size_t plain) {
  const std::size_t n = data.size();
  while (plain < n) {
    // The stream is decoded from the top down: encode the tail reversed, with
    // references that reach at least 3 bytes back (already written, above).
    std::vector<std::uint8_t> reversed(data.rbegin(), data.rend() - static_cast<std::ptrdiff_t>(plain));
    std::vector<std::uint8_t> tokens = encode_lz(reversed, 3, 0x1002, 18, [](FlagStream& out, const Match& m) {
      // Distances 3 to 0x1002 map to 0 to 0xFFF.
      const std::size_t d = m.distance - 3;
      // Read backward: the high byte first, so it lies at the higher address.
      out.reference({u8((m.length - 3) << 4 | d >> 8), u8(d)});
    });
    std::vector<std::uint8_t> block(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(plain));
    block.insert(block.end(), tokens.rbegin(), tokens.rend());
    while (block.size() % 4 != 0) block.push_back(0xFF);
    // The footer length covers the padding and the two 32-bit words, so it lies between 8 and 11.
    // With nothing kept plain, 41 token bytes are padded to 44, giving a footer of 11 and a
    // compressed size of 52.
    const std::size_t footer = block.size() - plain - tokens.size() + 8;
    const std::size_t compressed = block.size() + 8 - plain;
    // The compressed size has only 24 bits in the footer word, below the footer length.
    if (block.size() + 8 >= n || compressed > 0xFFFFFF) return std::nullopt;
    formats::append_u32(block, static_cast<std::uint32_t>(compressed | footer << 24));
    // The block already holds the first word, so adding 4 gives its final size; the stored value
    // is how much decoding adds. It is positive because of the size test above.
    formats::append_u32(block, static_cast<std::uint32_t>(n - (block.size() + 4)));
    // In place, a stream may overwrite bytes it has not read yet; then more of
    // the head is stored plainly.
    const auto check = formats::blz::decompress(block);
    if (check && std::equal(check->begin(), check->end(), data.begin(), data.end())) return block;
    // Grows by an eighth of the tail but at least 16 bytes, so the loop ends. For 1000 bytes,
    // `plain` goes 0, 125, 234.
    plain += std::max<std::size_t>(16, (n - plain) / 8);
  }
  return std::nullopt;
}

std::vector<std::uint8_t> sample_text(std::size_t size, std::uint32_t seed) {
  static constexpr std::string_view kWords[] = {
      "le ",    "héros ",  "marche ", "vers ",    "la ",       "ville ",  "et ",    "parle ",  "au ",
      "garde ", "qui ",    "dit ",    "bonjour ", "voyageur ", "! ",      "\n",     "l'épée ", "du ",
      "roi ",   "brille ", "dans ",   "nuit ",    "une ",      "potion ", "coûte ", "8 ",      "pièces ",
  };
  std::vector<std::uint8_t> out;
  out.reserve(size);
  std::uint32_t x = seed;
  while (out.size() < size) {
    x = x * 1664525u + 1013904223u;
    // Uses the upper half of x, because the low bits of such a generator repeat with short
    // periods.
    const std::string_view w = kWords[(x >> 16) % std::size(kWords)];
    for (const char c : w) {
      // The last word is cut so that the size is exact.
      if (out.size() == size) break;
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

std::vector<std::uint8_t> sample_binary(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out;
  out.reserve(size + 16);
  std::uint32_t x = seed;
  std::uint32_t id = 0;
  while (out.size() < size) {
    // A 16-byte record: an increasing id, a small kind, a flag word, a value
    // that changes now and then, and zero padding.
    x = x * 1664525u + 1013904223u;
    formats::append_u32(out, id++);
    out.push_back(static_cast<std::uint8_t>((x >> 24) % 4));
    out.push_back(0);
    out.push_back((x >> 20) % 8 == 0 ? 0x80 : 0x00);
    out.push_back(0);
    // About 3 records in 16 get a varying value; the others repeat 1000.
    formats::append_u32(out, (x >> 28) < 3 ? x & 0xFFFF : 1000);
    formats::append_u32(out, 0);
  }
  // Cuts the last record when size is not a multiple of 16.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> sample_noise(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> out(size);
  // The seed touches only the low 32 bits, so the state can never be 0, from which the xorshift
  // steps would never leave.
  std::uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    b = static_cast<std::uint8_t>(x >> 32);
  }
  return out;
}

}  // namespace lumo::test
