#include "tools/Synchronisation.h"

#include "platform/Cp1252.h"
#include "platform/FolderWalk.h"
#include "search/FoldSearchKey.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// x86-64 processors without a popcount instruction are rare; where the
// compiler may not use it everywhere, the trie walks get a second copy that
// does, chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__POPCNT__)
#define KT_SYNC_POPCNT_CLONE 1
#else
#define KT_SYNC_POPCNT_CLONE 0
#endif
// Loops over the lanes of walks taken in step are unrolled, so each lane's
// state stays in registers.
#if defined(__clang__)
#define KT_SYNC_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define KT_SYNC_UNROLL _Pragma("GCC unroll 8")
#else
#define KT_SYNC_UNROLL
#endif

namespace kt {

int SyncGaugePosition(size_t done, size_t total) {
  if (total == 0) return kSyncGaugeRange;
  const uint64_t num = uint64_t(kSyncGaugeRange) * done;
  uint64_t q = num / total;
  const uint64_t r2 = 2 * (num % total);
  if (r2 > total || (r2 == total && (q & 1))) ++q;
  return int(q);
}

std::string_view WithoutTrailingBackslash(std::string_view text) {
  if (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  return text;
}

bool HasMp3Extension(std::string_view name) {
  const size_t n = name.size();
  return n >= 4 && name[n - 4] == '.' && AsciiLower(name[n - 3]) == 'm' && AsciiLower(name[n - 2]) == 'p' &&
         name[n - 1] == '3';
}

namespace {

// A root without its trailing separators: "d:\music\" and "d:\music" give the
// same paths below them.
std::string_view TrimSeparators(std::string_view text, char separator) {
  while (!text.empty() && text.back() == separator) text.remove_suffix(1);
  return text;
}

// path /= part on the native text of a path, without parsing it at every
// step: an absolute part replaces the path, any other one follows a "/"
// unless the path is empty or already ends in one.
void AppendNative(std::string& path, std::string_view part) {
  if (!part.empty() && part.front() == '/') {
    path.assign(part);
    return;
  }
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(part);
}

std::filesystem::path TrimNative(const std::filesystem::path& p) {
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

class TCollector {
 public:
  TCollector(TMp3FileList& list, const std::function<void()>& processEvents)
      : list_(list), processEvents_(processEvents) {}

  void Walk() {
    native_ = list_.NativeRoot.string();
    Scan();
  }

 private:
  struct TEntry {
    size_t nameAt, nameLength;
    bool folder;
  };

  // The folder catalog_ (relative, catalog form) / native_ (full native path).
  void Scan() {
    struct stat st{};
    // Missing, no access, not a folder, or a link back to a folder we are inside: adds nothing.
    DIR* dir = inside_.Open(native_, st);
    if (!dir) return;

    // The whole listing first, in the file system's order, so no folder stays
    // open while the walk goes deeper.
    std::string names;
    std::vector<TEntry> entries;
    while (const dirent* e = ::readdir(dir)) {
      const char* n = e->d_name;
      const size_t len = std::strlen(n);
      if (n[0] == '.' && (len == 1 || (len == 2 && n[1] == '.'))) continue;
      bool folder = e->d_type == DT_DIR;
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) folder = IsFolderEntry(::dirfd(dir), n, e->d_type);
      entries.push_back({names.size(), len, folder});
      names.append(n, len);
    }
    ::closedir(dir);

    inside_.Enter(st);
    const size_t catalogLength = catalog_.size(), nativeLength = native_.size(),
                 relativeLength = relative_.size();
    uint32_t folderId = UINT32_MAX;
    for (const TEntry& e : entries) {
      const std::string_view name(names.data() + e.nameAt, e.nameLength);
      if (e.folder) {
        catalog_ += '\\';
        AppendCatalogName(name, catalog_);
        if (native_.empty() || native_.back() != '/') native_ += '/';
        native_.append(name);
        if (!relative_.empty()) relative_ += '/';
        relative_.append(name);
        Scan();
        catalog_.resize(catalogLength);
        native_.resize(nativeLength);
        relative_.resize(relativeLength);
      } else if (HasMp3Extension(name)) {
        if (folderId == UINT32_MAX) {
          folderId = uint32_t(list_.Folders.size());
          list_.Folders.push_back({catalog_, relative_});
        }
        list_.Files.push_back({folderId, CatalogName(name), std::string(name)});
      }
      if (processEvents_) processEvents_();
    }
    inside_.Leave();
  }

  TMp3FileList& list_;
  const std::function<void()>& processEvents_;
  std::string catalog_;   // relative to the root, catalog form: "\Pop\Abba"
  std::string native_;    // full native path
  std::string relative_;  // relative to the root, native: "Pop/Abba"
  TFolderPath inside_;  // the folders on the current path
};

// ---------------------------------------------------------------------------
// All patterns at once: an Aho-Corasick automaton over the bytes that occur in
// the patterns. Every other byte (line ends among them) can be part of no
// occurrence and takes the automaton back to its start. After the pass a
// pattern occurred exactly when some state reached during it has the pattern
// as a suffix (the pattern's state lies on its failure chain), which a walk
// of the failure links from the deepest states up settles for all states at
// once.
class TPatternSet {
 public:
  // The pattern's id, to ask Found(id) after the pass. Empty patterns occur nowhere.
  uint32_t Add(std::string_view pattern) {
    if (pattern.empty()) return kNever;
    uint32_t node = 0;
    for (unsigned char c : pattern) {
      if (symbol_[c] == kNoSymbol) {
        symbol_[c] = uint8_t(symbols_.size());
        symbols_.push_back(c);
      }
      auto& children = children_[node];
      auto it = std::find_if(children.begin(), children.end(), [&](const auto& ch) { return ch.first == c; });
      if (it != children.end()) {
        node = it->second;
      } else {
        const uint32_t next = uint32_t(children_.size());
        children.emplace_back(c, next);
        children_.emplace_back();
        terminal_.push_back(0);
        node = next;
      }
    }
    terminal_[node] = 1;
    return node;
  }

  // One pass over the text, once all patterns are added; processEvents runs
  // between slices of it.
  void Scan(std::string_view text, const std::function<void()>& processEvents) {
    Build();
    if (symbols_.empty()) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // After a byte that is no symbol the automaton is at its start, whatever
    // came before. So the text splits at such bytes into parts that are
    // walked independently, eight at a time in one loop: the eight chains of
    // table look-ups overlap instead of waiting for each other.
    const auto cut = [&](size_t at) {
      while (at < n && symbol_[bytes[at]] != kNoSymbol) ++at;
      return at;
    };
    constexpr size_t kSlice = size_t(16) << 20;  // between two calls of processEvents
    for (size_t at = 0; at < n;) {
      const size_t sliceEnd = cut(std::min(n, at + kSlice));
      size_t bounds[kStreams + 1];
      bounds[0] = at;
      for (size_t k = 1; k < kStreams; ++k)
        bounds[k] = std::min(sliceEnd, std::max(bounds[k - 1], cut(at + (sliceEnd - at) * k / kStreams)));
      bounds[kStreams] = sliceEnd;
      WalkParts(bytes, bounds);
      at = sliceEnd;
      if (processEvents && at < n) processEvents();
    }
    // A state reached means every state on its failure chain was reached too.
    uint8_t* seen = seen_.data();
    for (size_t q = byDepth_.size(); q-- > 1;)
      if (seen[byDepth_[q]]) seen[fail_[byDepth_[q]]] = 1;
  }

  size_t States() const { return children_.size(); }

  bool Found(uint32_t id) const { return id != kNever && id != 0 && seen_[state_[id]]; }

 private:
  static constexpr uint8_t kNoSymbol = 0xFF;
  static constexpr uint32_t kNever = UINT32_MAX;
  static constexpr size_t kStreams = 8;
  static constexpr uint32_t kOutput = 0x80000000u;

  // Walks the parts [bounds[k], bounds[k + 1]) from the start state, marking
  // every state reached that has a pattern on its failure chain.
  void WalkParts(const unsigned char* bytes, const size_t (&bounds)[kStreams + 1]) {
    const uint32_t* delta = delta_.data();
    const uint32_t* column = column_.data();
    uint8_t* seen = seen_.data();
    const size_t width = symbols_.size() + 1;
    const unsigned char* p[kStreams];
    const unsigned char* end[kStreams];
    size_t common = SIZE_MAX;
    for (size_t k = 0; k < kStreams; ++k) {
      p[k] = bytes + bounds[k];
      end[k] = bytes + bounds[k + 1];
      common = std::min(common, bounds[k + 1] - bounds[k]);
    }
    static_assert(kStreams == 8);
    const auto mark = [&](uint32_t v) {
      if (v & kOutput) seen[(v & ~kOutput) / width] = 1;
    };
    uint32_t v0 = 0, v1 = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0, v6 = 0, v7 = 0;
    for (size_t i = 0; i < common; ++i) {
      v0 = delta[(v0 & ~kOutput) + column[p[0][i]]];
      v1 = delta[(v1 & ~kOutput) + column[p[1][i]]];
      v2 = delta[(v2 & ~kOutput) + column[p[2][i]]];
      v3 = delta[(v3 & ~kOutput) + column[p[3][i]]];
      v4 = delta[(v4 & ~kOutput) + column[p[4][i]]];
      v5 = delta[(v5 & ~kOutput) + column[p[5][i]]];
      v6 = delta[(v6 & ~kOutput) + column[p[6][i]]];
      v7 = delta[(v7 & ~kOutput) + column[p[7][i]]];
      if ((v0 | v1 | v2 | v3 | v4 | v5 | v6 | v7) & kOutput) {
        mark(v0);
        mark(v1);
        mark(v2);
        mark(v3);
        mark(v4);
        mark(v5);
        mark(v6);
        mark(v7);
      }
    }
    const uint32_t values[kStreams] = {v0, v1, v2, v3, v4, v5, v6, v7};
    for (size_t k = 0; k < kStreams; ++k) {
      uint32_t v = values[k];
      for (const unsigned char* q = p[k] + common; q < end[k]; ++q) {
        v = delta[(v & ~kOutput) + column[*q]];
        mark(v);
      }
    }
  }

  void Build() {
    // One column per symbol and a last one, all start states, for every other byte.
    const size_t nodes = children_.size(), width = symbols_.size() + 1;
    for (size_t b = 0; b < 256; ++b) column_[b] = symbol_[b] == kNoSymbol ? uint32_t(width - 1) : symbol_[b];
    // States are numbered depth first, so a pattern's states follow each
    // other in the table and a pass along a long match reads it in order.
    state_.assign(nodes, 0);
    {
      std::vector<uint32_t> stack{0};
      uint32_t next = 0;
      while (!stack.empty()) {
        const uint32_t node = stack.back();
        stack.pop_back();
        state_[node] = next++;
        for (auto it = children_[node].rbegin(); it != children_[node].rend(); ++it) stack.push_back(it->second);
      }
    }
    // Failure states are worked out breadth first: a state's failure state is
    // shallower, so its row is complete by then.
    std::vector<uint32_t> order;
    order.reserve(nodes);
    order.push_back(0);
    for (size_t q = 0; q < order.size(); ++q)
      for (const auto& child : children_[order[q]]) order.push_back(child.second);
    byDepth_.resize(nodes);
    for (size_t q = 0; q < nodes; ++q) byDepth_[q] = state_[order[q]];

    seen_.assign(nodes, 0);
    fail_.assign(nodes, 0);
    delta_.assign(nodes * width, 0);
    // Per state: some pattern ends at it or along its failure chain.
    std::vector<uint8_t> output(nodes, 0);
    for (const auto& [c, child] : children_[0]) delta_[symbol_[c]] = state_[child];
    for (size_t q = 1; q < nodes; ++q) {
      const uint32_t st = byDepth_[q];
      const uint32_t* failRow = delta_.data() + size_t(fail_[st]) * width;
      uint32_t* row = delta_.data() + size_t(st) * width;
      std::copy(failRow, failRow + width, row);
      for (const auto& [c, child] : children_[order[q]]) {
        const uint8_t sym = symbol_[c];
        fail_[state_[child]] = failRow[sym];
        row[sym] = state_[child];
      }
      output[st] = terminal_[order[q]] || output[fail_[st]];
    }
    // Each entry becomes the offset of the next state's row, with the output
    // flag when some pattern ends there: the pass needs no multiplication
    // and marks only the states that matter.
    for (uint32_t& v : delta_) v = uint32_t(v * width) | (output[v] ? kOutput : 0);
    children_.clear();
    children_.shrink_to_fit();
    terminal_.clear();
    terminal_.shrink_to_fit();
  }

  std::array<uint8_t, 256> symbol_ = MakeNoSymbols();
  std::vector<unsigned char> symbols_;
  // The trie while patterns are added: each node's children (byte, node).
  std::vector<std::vector<std::pair<unsigned char, uint32_t>>> children_ =
      std::vector<std::vector<std::pair<unsigned char, uint32_t>>>(1);
  std::vector<uint8_t> terminal_ = std::vector<uint8_t>(1);  // per trie node: a pattern ends here
  std::vector<uint32_t> delta_;  // per state, the next state for each symbol
  std::vector<uint32_t> fail_;   // per state, its longest proper suffix that is a state
  std::vector<uint32_t> state_;    // per trie node, its state
  std::vector<uint32_t> byDepth_;  // the states breadth first
  std::array<uint32_t, 256> column_{};  // per byte, its column in delta_
  std::vector<uint8_t> seen_;

  static std::array<uint8_t, 256> MakeNoSymbols() {
    std::array<uint8_t, 256> a;
    a.fill(kNoSymbol);
    return a;
  }
};


// ---------------------------------------------------------------------------
// Patterns that all hold one short anchor: "MP3" at their end (file names),
// or their first "\" (tags: " - " folds to it). Each pattern is split around
// it into a left part (before the anchor) and a right part (after it).
//
// The pass visits the occurrences of the anchor in the text, sixteen text
// positions at a time where the processor has SSE2; when the patterns agree
// on few bytes just before (or just after) the anchor, that byte is looked
// at in the same step. A fingerprint of the bytes around the anchor then
// tells whether some pattern not found yet may occur there; at the rest one
// walk of a trie settles all patterns together. The trie's keys are the left
// parts read backwards, a mark where the left part ends, then the right part
// read forwards: the walk goes back from the anchor and, wherever some left
// part is complete, forward from the anchor's end. A node that holds a single
// pattern ends the trie early; that pattern is compared as a whole.
//
// Each thread keeps what it found in a state of its own, together with its
// own copy of the trie and of the fingerprints' counts: what it has found
// drops out of both, so in a text where the same patterns occur again and
// again the walks get short and few.
class TAnchoredSet {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  static constexpr size_t kMaxAnchor = 3;

  // An anchor of 1 to kMaxAnchor bytes.
  explicit TAnchoredSet(std::string_view anchor) : anchor_(anchor) {
    code_.fill(kNoCode);
    bit_.fill(0);
  }

  bool empty() const { return patterns_.empty(); }

  // The pattern left + anchor + right, as a number for Found(), or kNone
  // when the trie has no room for it: more distinct bytes than codes (a
  // folded text has fewer), or more key bytes than a node can count.
  uint32_t Add(std::string_view left, std::string_view right) {
    if (pool_.size() + kHeader + left.size() + right.size() >= kMaxNodes) return kNone;
    for (std::string_view part : {left, right})
      for (unsigned char c : part)
        if (code_[c] == kNoCode) {
          if (codes_ == kMark) return kNone;
          code_[c] = uint8_t(codes_);
          bit_[c] = uint64_t(1) << codes_;
          ++codes_;
        }
    const TPattern p{pool_.size(), uint32_t(left.size()), uint32_t(right.size())};
    patterns_.push_back(p);
    pool_.append(reinterpret_cast<const char*>(&p.left), sizeof p.left);
    pool_.append(reinterpret_cast<const char*>(&p.right), sizeof p.right);
    pool_.append(left);
    pool_.append(right);
    return uint32_t(patterns_.size() - 1);
  }

  // Once all patterns are added.
  void Build() {
    BuildTrie();
    CountUnfound();
    BuildFingerprints();
    BuildNeighbours();
  }

  // What one thread's scans found, and its own copy of the trie, in which
  // a node below which everything is found becomes a dead end.
  struct TState {
    std::vector<uint64_t> nodes;
    std::vector<uint32_t> unfound;  // per node, the found marks still missing below it
    std::vector<uint8_t> marks;     // per node, found
    std::vector<uint8_t> counters;  // the fingerprints' tables
  };
  TState NewState() const { return {nodes_, unfound_, std::vector<uint8_t>(nodes_.size(), 0), counters_}; }

  // Visits every occurrence of the anchor that begins in [begin, end) and
  // marks the patterns found around it. The patterns may reach outside
  // [begin, end), never outside the text.
  void Scan(std::string_view text, size_t begin, size_t end, TState& state) const {
    if (empty()) return;
#if KT_SYNC_POPCNT_CLONE
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    if (popcnt) return ScanWithPopcnt(text, begin, end, state);
#endif
    ScanBody(text, begin, end, state);
  }

  bool Found(uint32_t pattern, const TState& state) const { return state.marks[nodeOf_[pattern]] != 0; }

 private:
  // Byte codes 0..35 for the bytes of the patterns, then the trie's mark
  // between left and right part, and the end of a key; every other byte has
  // none.
  static constexpr unsigned kMark = 36, kEnd = 37, kNoCode = 0xFF;
  static constexpr uint64_t kMarkBit = uint64_t(1) << kMark, kEndBit = uint64_t(1) << kEnd;
  // A trie node is one word: the codes that lead on to a child (kEndBit: a
  // key ends here; before the mark: a left part without a right part ends
  // here, so that the mark needs no child of its own) and the index of its
  // first child, the others following in code order; no codes at all: the
  // index is the record of the only pattern below it, which is compared as a
  // whole.
  static constexpr unsigned kIndexShift = 38;
  static constexpr uint64_t kCodeBits = (uint64_t(1) << kIndexShift) - 1;
  static constexpr size_t kMaxNodes = size_t(1) << (64 - kIndexShift);
  static constexpr uint32_t kNoUp = UINT32_MAX;

  // A pattern's record in pool_: the lengths of its left and right part,
  // then their bytes. All a comparison needs lies together.
  static constexpr size_t kHeader = 2 * sizeof(uint32_t);
  struct TPattern {
    size_t at;              // its record in pool_
    uint32_t left, right;   // the lengths of its parts
    size_t Left() const { return at + kHeader; }  // where its bytes begin in pool_
    size_t Right() const { return at + kHeader + left; }
  };
  // A fingerprint looks at up to kBefore bytes before an anchor and up to
  // kAfter bytes after it, read as words. Patterns fall into classes by how
  // many of them they have (0, 1, 2, 4, 8 or 16 before, 0 to 8 after: the
  // most they fill); per class, a thread counts in a table the patterns not
  // found yet by their bytes there. A found pattern leaves its table, so
  // once a thread has found what occurs often, most anchors end at a look at
  // the tables.
  static constexpr size_t kWord = 8, kBefore = 2 * kWord, kAfter = kWord;
  static constexpr size_t kWidths = 6;  // 0, 1, 2, 4, 8, 16 bytes
  static constexpr size_t WidthIndex(size_t length) {
    return length >= 16 ? 5 : length >= 8 ? 4 : length >= 4 ? 3 : length >= 2 ? 2 : length;
  }
  static constexpr size_t Width(size_t index) { return index == 0 ? 0 : size_t(1) << (index - 1); }
  struct TClass {
    uint64_t far = 0, near = 0, after = 0;  // the bytes of each word it looks at
    unsigned shift = 0;
    size_t at = 0;  // its table's first counter
  };
  static constexpr uint32_t kNoCounter = UINT32_MAX;
  static constexpr uint8_t kManyPatterns = 0xFF;  // a counter that stays
  // The bytes that may stand next to an anchor where a pattern occurs, on
  // one side of it (the byte at offset from the anchor's start), as a few
  // ranges lo .. lo + span; more bytes than the patterns need is only slower.
  static constexpr size_t kMaxRanges = 2;
  struct TNeighbours {
    ptrdiff_t offset = 0;
    size_t ranges = 1;
    uint8_t lo[kMaxRanges] = {0}, span[kMaxRanges] = {255};  // any byte
    size_t Bytes() const {
      size_t bytes = 0;
      for (size_t k = 0; k < ranges; ++k) bytes += size_t(span[k]) + 1;
      return bytes;
    }
  };
  // Looking at the neighbour pays when it lets fewer bytes than this through.
  static constexpr size_t kUsefulNeighbours = 16;

  [[gnu::always_inline]] static uint32_t PopCount(uint64_t x) {
#if defined(__GNUC__)
    return uint32_t(__builtin_popcountll(x));
#else
    return uint32_t(std::popcount(x));
#endif
  }

  // The code at depth d of the pattern's key: the left part backwards, the
  // mark, the right part; kEnd after it.
  unsigned KeyCode(const TPattern& p, size_t d) const {
    if (d < p.left) return code_[static_cast<unsigned char>(pool_[p.Left() + p.left - 1 - d])];
    if (d == p.left) return kMark;
    d -= size_t(p.left) + 1;
    if (d < p.right) return code_[static_cast<unsigned char>(pool_[p.Right() + d])];
    return kEnd;
  }

  void BuildTrie() {
    nodes_.assign(1, 0);
    up_.assign(1, kNoUp);
    parent_.assign(1, kNoUp);
    nodeOf_.assign(patterns_.size(), 0);
    longestLeft_ = 0;
    for (const TPattern& p : patterns_) longestLeft_ = std::max<size_t>(longestLeft_, p.left);
    if (patterns_.empty()) return;
    // A radix sort from the front of the keys that lays out the trie as it
    // goes: each range of patterns that share their first depth codes is
    // one node, split by the next code into its children. Breadth first, so
    // the upper levels, which every walk passes, lie close together.
    std::vector<uint32_t> order(patterns_.size()), sorted(patterns_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<uint8_t> codes(patterns_.size());
    struct TRange {
      uint32_t from, to, depth, node;
      uint32_t up;  // the node's nearest ancestor where a left part ends
    };
    std::vector<TRange> todo{{0, uint32_t(order.size()), 0, 0, kNoUp}};
    for (size_t q = 0; q < todo.size(); ++q) {
      const TRange r = todo[q];
      if (r.to - r.from == 1 && KeyCode(patterns_[order[r.from]], r.depth) != kEnd) {
        nodes_[r.node] = uint64_t(patterns_[order[r.from]].at) << kIndexShift;
        nodeOf_[order[r.from]] = r.node;
        continue;
      }
      uint32_t count[kEnd + 1] = {};
      uint64_t next = 0;
      for (uint32_t i = r.from; i < r.to; ++i) {
        const unsigned c = KeyCode(patterns_[order[i]], r.depth);
        codes[i] = uint8_t(c);
        ++count[c];
        next |= uint64_t(1) << c;
      }
      // Left parts that end here without a right part: found at this node.
      if (count[kMark] != 0) {
        bool rightParts = false;
        for (uint32_t i = r.from; i < r.to; ++i) rightParts |= codes[i] == kMark && patterns_[order[i]].right > 0;
        if (!rightParts) {
          for (uint32_t i = r.from; i < r.to; ++i)
            if (codes[i] == kMark) codes[i] = kEnd;
          count[kEnd] += std::exchange(count[kMark], 0);
          next = (next & ~kMarkBit) | kEndBit;
        }
      }
      // The keys that end here first, then the children in code order.
      uint32_t start[kEnd + 1];
      uint32_t at = r.from + count[kEnd];
      for (unsigned c = 0; c < kEnd; ++c) start[c] = at, at += count[c];
      start[kEnd] = r.from;
      for (uint32_t i = r.from; i < r.to; ++i) sorted[start[codes[i]]++] = order[i];
      std::copy(sorted.begin() + r.from, sorted.begin() + r.to, order.begin() + r.from);
      for (uint32_t i = r.from; i < r.from + count[kEnd]; ++i) nodeOf_[order[i]] = r.node;

      const uint32_t first = uint32_t(nodes_.size());
      nodes_.resize(first + size_t(std::popcount(next & ~kEndBit)));
      nodes_[r.node] = next | uint64_t(first) << kIndexShift;
      const uint32_t up = next & (kMarkBit | kEndBit) ? r.node : r.up;
      up_.resize(nodes_.size(), up);
      parent_.resize(nodes_.size(), r.node);
      uint32_t child = first, from = r.from + count[kEnd];
      for (unsigned c = 0; c < kEnd; ++c)
        if (count[c]) {
          todo.push_back({from, from + count[c], r.depth + 1, child++, up});
          from += count[c];
        }
    }
  }

  // Per node, how many of the nodes that mark a pattern found lie below it
  // (itself included).
  void CountUnfound() {
    unfound_.assign(nodes_.size(), 0);
    std::vector<uint8_t> target(nodes_.size(), 0);
    for (uint32_t node : nodeOf_) target[node] = 1;
    for (uint32_t node = 0; node < nodes_.size(); ++node)
      if (target[node])
        for (uint32_t up = node; up != kNoUp; up = parent_[up]) ++unfound_[up];
  }

  void BuildFingerprints() {
    classes_.clear();
    counters_.clear();
    counterOf_.assign(nodes_.size(), kNoCounter);
    bare_ = kNone;
    walks_ = false;
    // The classes, and the nodes that mark found patterns in each, once.
    std::array<size_t, kWidths * kWidths> members{};
    std::vector<uint8_t> classOf(nodes_.size(), 0);
    std::vector<uint32_t> example(nodes_.size(), kNone);
    for (uint32_t i = 0; i < patterns_.size(); ++i) {
      const TPattern& p = patterns_[i];
      if (p.left == 0 && p.right == 0) {
        bare_ = i;
        continue;
      }
      walks_ = true;
      const uint32_t node = nodeOf_[i];
      if (example[node] != kNone) continue;  // the same key again
      example[node] = i;
      classOf[node] = uint8_t(WidthIndex(p.left) * kWidths + std::min<size_t>(WidthIndex(p.right), 4));
      ++members[classOf[node]];
    }
    std::array<size_t, kWidths * kWidths> index{};
    size_t counters = 0;
    for (size_t k = 0; k < members.size(); ++k) {
      if (members[k] == 0) continue;
      TClass c;
      unsigned char before[kBefore] = {}, after[kAfter] = {};
      std::memset(before + kBefore - Width(k / kWidths), 0xFF, Width(k / kWidths));
      std::memset(after, 0xFF, Width(k % kWidths));
      std::memcpy(&c.far, before, kWord);
      std::memcpy(&c.near, before + kWord, kWord);
      std::memcpy(&c.after, after, kWord);
      // Eight counters per pattern: few false hits, and small enough for the cache.
      unsigned log2 = 6;
      while (log2 < 24 && (size_t(1) << log2) < 8 * members[k]) ++log2;
      c.shift = 64 - log2;
      c.at = counters;
      counters += size_t(1) << log2;
      index[k] = classes_.size();
      classes_.push_back(c);
    }
    counters_.assign(counters, 0);
    for (uint32_t node = 0; node < nodes_.size(); ++node) {
      if (example[node] == kNone) continue;
      const TPattern& p = patterns_[example[node]];
      const TClass& c = classes_[index[classOf[node]]];
      unsigned char before[kBefore] = {}, after[kAfter] = {};
      const size_t b = Width(classOf[node] / kWidths), r = Width(classOf[node] % kWidths);
      std::memcpy(before + kBefore - b, pool_.data() + p.Right() - b, b);
      std::memcpy(after, pool_.data() + p.Right(), r);
      uint64_t far, near, wa;
      std::memcpy(&far, before, kWord);
      std::memcpy(&near, before + kWord, kWord);
      std::memcpy(&wa, after, kWord);
      counterOf_[node] = uint32_t(c.at + Hash(far, near, wa, c.shift));
      uint8_t& counter = counters_[counterOf_[node]];
      if (counter != kManyPatterns) ++counter;
    }
  }

  void BuildNeighbours() {
    bool before[256] = {}, after[256] = {};
    bool anyBefore = true, anyAfter = true;
    for (const TPattern& p : patterns_) {
      if (p.left == 0 && p.right == 0) continue;  // found by the anchor alone, not by a walk
      if (p.left == 0)
        anyBefore = false;
      else
        before[static_cast<unsigned char>(pool_[p.Right() - 1])] = true;
      if (p.right == 0)
        anyAfter = false;
      else
        after[static_cast<unsigned char>(pool_[p.Right()])] = true;
    }
    // The side that lets fewer bytes through; a side where some pattern has
    // nothing lets every byte through.
    TNeighbours b = anyBefore ? Ranges(before) : TNeighbours{}, a = anyAfter ? Ranges(after) : TNeighbours{};
    b.offset = -1;
    a.offset = ptrdiff_t(anchor_.size());
    neighbours_ = a.Bytes() < b.Bytes() ? a : b;
  }

  // The bytes as at most kMaxRanges ranges: the runs of bytes, of which the
  // two with the narrowest gap between them merge while there are too many.
  static TNeighbours Ranges(const bool (&bytes)[256]) {
    std::vector<std::pair<unsigned, unsigned>> runs;  // first, last
    for (unsigned b = 0; b < 256; ++b)
      if (bytes[b]) {
        if (!runs.empty() && runs.back().second + 1 == b)
          runs.back().second = b;
        else
          runs.push_back({b, b});
      }
    while (runs.size() > kMaxRanges) {
      size_t narrowest = 0;
      for (size_t k = 1; k + 1 < runs.size(); ++k)
        if (runs[k + 1].first - runs[k].second < runs[narrowest + 1].first - runs[narrowest].second) narrowest = k;
      runs[narrowest].second = runs[narrowest + 1].second;
      runs.erase(runs.begin() + std::ptrdiff_t(narrowest) + 1);
    }
    TNeighbours n;
    n.ranges = runs.size();
    for (size_t k = 0; k < runs.size(); ++k) {
      n.lo[k] = uint8_t(runs[k].first);
      n.span[k] = uint8_t(runs[k].second - runs[k].first);
    }
    return n;
  }

  [[gnu::always_inline]] static uint64_t Hash(uint64_t far, uint64_t near, uint64_t after, unsigned shift) {
    return (far * 0x165667B19E3779F9u + near * 0x9E3779B97F4A7C15u + after * 0xC2B2AE3D27D4EB4Fu) >> shift;
  }

  // False only when no pattern that this thread has not found yet, and that
  // a walk would find, can occur around the anchor at a.
  [[gnu::always_inline]] bool MayMatch(const unsigned char* t, size_t n, size_t a, const TState& state) const {
    const size_t after = a + anchor_.size();
    if (a < kBefore || n - after < kAfter) return walks_;
    uint64_t far, near, wa;
    std::memcpy(&far, t + a - kBefore, kWord);
    std::memcpy(&near, t + a - kWord, kWord);
    std::memcpy(&wa, t + after, kWord);
    const uint8_t* counters = state.counters.data();
    uint8_t unfound = 0;
    for (const TClass& c : classes_) unfound |= counters[c.at + Hash(far & c.far, near & c.near, wa & c.after, c.shift)];
    return unfound != 0;
  }

  // The pattern whose record is at p, around the anchor at a.
  [[gnu::always_inline]] bool Matches(size_t p, const unsigned char* t, size_t n, size_t a) const {
    const auto* s = reinterpret_cast<const unsigned char*>(pool_.data()) + p;
    uint32_t left, right;
    std::memcpy(&left, s, sizeof left);
    std::memcpy(&right, s + sizeof left, sizeof right);
    s += kHeader;
    const size_t after = a + anchor_.size();
    if (left > a || right > n - after) return false;
    const unsigned char* u = t + a - left;
    for (size_t k = 0; k < left; ++k)
      if (s[k] != u[k]) return false;
    s += left;
    u = t + after;
    for (size_t k = 0; k < right; ++k)
      if (s[k] != u[k]) return false;
    return true;
  }

  // A node that marks something found: once nothing below a node is left
  // to find, this thread's walks stop before it. (A dead end carries only
  // kEndBit; a walk that reaches it all the same marks it again, which is
  // harmless: it marks a node whose patterns are all found, or none at all.)
  static constexpr uint64_t kDeadEnd = kEndBit;
  [[gnu::always_inline]] void Mark(uint32_t at, TState& state) const {
    if (state.marks[at]) return;
    state.marks[at] = 1;
    if (!state.unfound[at]) return;  // marks nothing: a dead end reached again
    if (counterOf_[at] != kNoCounter && state.counters[counterOf_[at]] != kManyPatterns) --state.counters[counterOf_[at]];
    for (uint32_t up = at; up != kNoUp; up = parent_[up])
      if (--state.unfound[up] == 0) state.nodes[up] = kDeadEnd;
  }

  // At the node at (whose word is node) left parts end: without a right
  // part (found here), or with one (a walk forward after the anchor).
  [[gnu::always_inline]] void LeftEnds(uint32_t at, uint64_t node, const unsigned char* t, size_t n, size_t a,
                                       TState& state) const {
    if (node & kEndBit) Mark(uint32_t(at), state);
    if (node & kMarkBit) WalkRight((node >> kIndexShift) + PopCount(node & (kMarkBit - 1)), t, n, a, state);
  }

  [[gnu::always_inline]] void Walk(const unsigned char* t, size_t n, size_t a, TState& state) const {
    const uint64_t* nodes = state.nodes.data();
    size_t at = 0;
    uint64_t node = nodes[0];
    for (size_t back = a;; --back) {
      if ((node & kCodeBits) == 0) {
        if (Matches(node >> kIndexShift, t, n, a)) Mark(uint32_t(at), state);
        return;
      }
      if (node & (kMarkBit | kEndBit)) LeftEnds(uint32_t(at), node, t, n, a, state);
      if (back == 0) return;
      const uint64_t bit = bit_[t[back - 1]];
      if (!(node & bit)) return;
      at = (node >> kIndexShift) + PopCount(node & (bit - 1));
      node = nodes[at];
    }
  }

  // Where the walk from the anchor at a ended: at, whose word is node;
  // passed holds (at least) the bits of every node on the way. Left parts end at the
  // node and at its ancestors that say so; a single pattern at the node is
  // compared as a whole.
  [[gnu::always_inline]] void Reached(uint32_t at, uint64_t node, uint64_t passed, const unsigned char* t, size_t n,
                                      size_t a, TState& state) const {
    if ((node & kCodeBits) == 0 && Matches(node >> kIndexShift, t, n, a)) Mark(uint32_t(at), state);
    if (!(passed & (kMarkBit | kEndBit))) return;
    for (uint32_t m = node & (kMarkBit | kEndBit) ? at : up_[at]; m != kNoUp; m = up_[m])
      LeftEnds(m, state.nodes[m], t, n, a, state);
  }

  // The walks back from kLanes anchors at once, each at least one byte
  // further from the start of the text than the longest left part: every
  // lane takes a step each turn until none can, a lane that cannot staying
  // where it is. The lanes' loads overlap instead of waiting for each other.
  static constexpr size_t kLanes = 4;
  [[gnu::always_inline]] void WalkInStep(const unsigned char* t, size_t n, const size_t* a, TState& state) const {
    const uint64_t* nodes = state.nodes.data();
    const uint64_t* bitOf = bit_.data();
    uint64_t node[kLanes];
    uint32_t at[kLanes];
    const unsigned char* p[kLanes];
    KT_SYNC_UNROLL
    for (size_t k = 0; k < kLanes; ++k) {
      node[k] = nodes[0];
      at[k] = 0;
      p[k] = t + a[k] - 1;
    }
    // The bits of every node any lane passes.
    uint64_t passed = 0;
    for (;;) {
      unsigned moved = 0;
      KT_SYNC_UNROLL
      for (size_t k = 0; k < kLanes; ++k) {
        passed |= node[k];
        const uint64_t bit = bitOf[*p[k]];
        const uint32_t step = (node[k] & bit) != 0;
        const uint32_t child = uint32_t(node[k] >> kIndexShift) + PopCount(node[k] & (bit - 1));
        // Without a branch: which lanes stop when is anybody's guess.
        const uint32_t take = 0u - step;
        at[k] = (child & take) | (at[k] & ~take);
        node[k] = nodes[at[k]];
        p[k] -= step;
        moved |= step << k;
      }
      if (!moved) break;
    }
    KT_SYNC_UNROLL
    for (size_t k = 0; k < kLanes; ++k) Reached(at[k], node[k], passed, t, n, a[k], state);
  }

  // The walks for the anchors at a[0 .. count), in increasing order.
  [[gnu::always_inline]] void WalkAll(const unsigned char* t, size_t n, const size_t* a, size_t count,
                                      TState& state) const {
    size_t k = 0;
    for (; k + kLanes <= count; k += kLanes) {
      if (a[k] > longestLeft_) {
        WalkInStep(t, n, a + k, state);
      } else {
        for (size_t j = k; j < k + kLanes; ++j) Walk(t, n, a[j], state);
      }
    }
    for (; k < count; ++k) Walk(t, n, a[k], state);
  }

  // From the node after the mark: the right parts, forwards from the anchor's end.
  [[gnu::always_inline]] void WalkRight(size_t at, const unsigned char* t, size_t n, size_t a, TState& state) const {
    const uint64_t* nodes = state.nodes.data();
    uint64_t node = nodes[at];
    for (size_t pos = a + anchor_.size();; ++pos) {
      if ((node & kCodeBits) == 0) {
        if (Matches(node >> kIndexShift, t, n, a)) Mark(uint32_t(at), state);
        return;
      }
      if (node & kEndBit) Mark(uint32_t(at), state);
      if (pos == n) return;
      const uint64_t bit = bit_[t[pos]];
      if (!(node & bit)) return;
      at = (node >> kIndexShift) + PopCount(node & (bit - 1));
      node = nodes[at];
    }
  }

#if defined(__SSE2__)
  // The ranges, ready for InRanges.
  struct TRangeVectors {
    __m128i lo[kMaxRanges], span[kMaxRanges];
  };
  static TRangeVectors Vectors(const TNeighbours& n) {
    TRangeVectors v;
    for (size_t k = 0; k < kMaxRanges; ++k) {
      // Fewer ranges repeat the first one.
      const size_t from = k < n.ranges ? k : 0;
      v.lo[k] = _mm_set1_epi8(char(n.lo[from]));
      v.span[k] = _mm_set1_epi8(char(n.span[from]));
    }
    return v;
  }
  // Per byte of x: 0xFF when it lies in one of the ranges.
  [[gnu::always_inline]] static __m128i InRanges(__m128i x, const TRangeVectors& v) {
    static_assert(kMaxRanges == 2);
    const __m128i zero = _mm_setzero_si128();
    // x - lo <= span, unsigned: nothing is left when span is taken off with saturation.
    const auto in = [&](size_t k) { return _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(x, v.lo[k]), v.span[k]), zero); };
    return _mm_or_si128(in(0), in(1));
  }
  [[gnu::always_inline]] static __m128i Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
#endif

  // The anchors that walks start from, collected so that they go in step.
  struct TStarts {
    static constexpr size_t kSize = 128, kMaxBlock = 64;
    size_t a[kSize];
    size_t count = 0;
  };
  [[gnu::always_inline]] void Collect(const unsigned char* t, size_t n, size_t a, TStarts& starts,
                                      const TState& state) const {
    if (MayMatch(t, n, a, state)) starts.a[starts.count++] = a;
  }
  // Once the next block might not fit, or at the end (now).
  [[gnu::always_inline]] void WalkIfFull(const unsigned char* t, size_t n, TStarts& starts, TState& state,
                                         bool now = false) const {
    if (now || starts.count > TStarts::kSize - TStarts::kMaxBlock)
      WalkAll(t, n, starts.a, std::exchange(starts.count, 0), state);
  }

#if defined(__SSE2__)
  // What the pass over sixteen positions at a time needs at hand.
  struct TBlockScan {
    size_t len;
    __m128i want[kMaxAnchor];
    bool lookAtNeighbour;
    TRangeVectors neighbours;
    ptrdiff_t offset;
    __m128i anyHit;
  };
  // The positions in p .. p + 15 where the anchor begins and a walk may find something.
  [[gnu::always_inline]] static uint64_t Block(const unsigned char* p, TBlockScan& s) {
    __m128i hit = _mm_cmpeq_epi8(Load(p), s.want[0]);
    for (size_t k = 1; k < s.len; ++k) hit = _mm_and_si128(hit, _mm_cmpeq_epi8(Load(p + k), s.want[k]));
    s.anyHit = _mm_or_si128(s.anyHit, hit);
    if (s.lookAtNeighbour) hit = _mm_and_si128(hit, InRanges(Load(p + s.offset), s.neighbours));
    return uint64_t(unsigned(_mm_movemask_epi8(hit)));
  }
#endif

  [[gnu::always_inline]] void ScanBody(std::string_view text, size_t begin, size_t end, TState& state) const {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size(), len = anchor_.size();
    if (n < len) return;
    end = std::min(end, n - len + 1);
    bool any = false;
    TStarts starts;
    size_t i = begin;
#if defined(__SSE2__)
    // Sixteen positions at a time, as long as every load (the byte before
    // the first and after the last included) stays in the text.
    if (i == 0 && i < end) {
      if (std::memcmp(t, anchor_.data(), len) == 0) any = true, Collect(t, n, 0, starts, state);
      ++i;
    }
    TBlockScan s;
    s.len = len;
    for (size_t k = 0; k < len; ++k) s.want[k] = _mm_set1_epi8(char(anchor_[k]));
    s.lookAtNeighbour = neighbours_.Bytes() < kUsefulNeighbours;
    s.neighbours = Vectors(neighbours_);
    s.offset = neighbours_.offset;
    s.anyHit = _mm_setzero_si128();
    // Four blocks for each turn of the loop, so that one test covers 64 positions.
    for (; i < end && n - i >= 64 + len; i += 64) {
      uint64_t bits = Block(t + i, s) | Block(t + i + 16, s) << 16 | Block(t + i + 32, s) << 32 |
                      Block(t + i + 48, s) << 48;
      if (bits == 0) continue;
      if (end - i < 64) bits &= (uint64_t(1) << (end - i)) - 1;
      for (; bits; bits &= bits - 1) Collect(t, n, i + size_t(std::countr_zero(bits)), starts, state);
      WalkIfFull(t, n, starts, state);
    }
    for (; i < end && n - i >= 16 + len; i += 16) {
      uint64_t bits = Block(t + i, s);
      if (end - i < 16) bits &= (uint64_t(1) << (end - i)) - 1;
      for (; bits; bits &= bits - 1) Collect(t, n, i + size_t(std::countr_zero(bits)), starts, state);
      WalkIfFull(t, n, starts, state);
    }
    // (Past end too: an anchor there is in the text all the same.)
    if (_mm_movemask_epi8(s.anyHit) != 0) any = true;
#endif
    while (i < end) {
      const void* hit = std::memchr(t + i, anchor_[0], end - i);
      if (!hit) break;
      i = size_t(static_cast<const unsigned char*>(hit) - t);
      if (std::memcmp(t + i, anchor_.data(), len) == 0) any = true, Collect(t, n, i, starts, state);
      WalkIfFull(t, n, starts, state);
      ++i;
    }
    WalkIfFull(t, n, starts, state, true);
    // The anchor alone occurs wherever the anchor does.
    if (any && bare_ != kNone) Mark(nodeOf_[bare_], state);
  }

#if KT_SYNC_POPCNT_CLONE
  // The same for processors with a popcount instruction: the trie walks use it at every step.
  [[gnu::target("popcnt")]] void ScanWithPopcnt(std::string_view text, size_t begin, size_t end,
                                               TState& state) const {
    ScanBody(text, begin, end, state);
  }
#endif

  std::string anchor_;
  std::array<uint8_t, 256> code_;  // per byte, its code
  std::array<uint64_t, 256> bit_;  // per byte, the bit of its code in a node; 0 without one
  unsigned codes_ = 0;
  std::string pool_;
  std::vector<TPattern> patterns_;
  std::vector<uint64_t> nodes_;
  std::vector<uint32_t> up_;       // per node, its nearest ancestor where a left part ends
  std::vector<uint32_t> parent_;
  std::vector<uint32_t> unfound_;  // what a thread's state begins with
  size_t longestLeft_ = 0;
  std::vector<uint32_t> nodeOf_;  // per pattern, the node that marks it found
  uint32_t bare_ = kNone;         // the pattern that is the anchor alone
  std::vector<TClass> classes_;     // those that hold patterns
  std::vector<uint8_t> counters_;   // what a thread's state begins with
  std::vector<uint32_t> counterOf_;  // per node that marks a pattern found, its counter
  bool walks_ = false;              // some pattern is more than the anchor alone
  TNeighbours neighbours_;
};

// ---------------------------------------------------------------------------
// One step of the comparison: the folded patterns of the names, or of the
// tags of the files their names did not find, and their search in the
// catalog text. Patterns ending in "MP3" are found around that anchor, other
// ones holding a "\" around their first one; the rest (rare) go to an
// automaton. The anchored search splits the text into pieces that the
// calling thread and a helper take in turn, each marking into its own arrays.
class TSearch {
 public:
  struct TRef {
    enum : uint8_t { kNowhere, kByMp3, kByBackslash, kByAutomaton } kind = kNowhere;
    uint32_t id = 0;
  };
  static constexpr size_t kThreads = 2;

  explicit TSearch(std::string_view text) : text_(text) {}

  TRef Add(std::string_view folded) {
    if (folded.empty()) return {};
    if (folded.ends_with("MP3")) {
      const uint32_t id = byMp3_.Add(folded.substr(0, folded.size() - 3), {});
      if (id != TAnchoredSet::kNone) return {TRef::kByMp3, id};
    }
    if (const size_t at = folded.find('\\'); at != std::string_view::npos) {
      const uint32_t id = byBackslash_.Add(folded.substr(0, at), folded.substr(at + 1));
      if (id != TAnchoredSet::kNone) return {TRef::kByBackslash, id};
    }
    rest_.emplace_back(folded);
    return {TRef::kByAutomaton, uint32_t(rest_.size() - 1)};
  }

  // Once all patterns are added; then Ready() holds.
  void Build() {
    byMp3_.Build();
    byBackslash_.Build();
    for (auto& state : states_) {
      state[0] = byMp3_.NewState();
      state[1] = byBackslash_.NewState();
    }
    const size_t n = text_.size();
    piece_ = std::max<size_t>(1, std::min(kPiece, n / 16));
    pieces_ = byMp3_.empty() && byBackslash_.empty() ? 0 : (n + piece_ - 1) / piece_;
    ready_.store(true, std::memory_order_release);
  }
  bool Ready() const { return ready_.load(std::memory_order_acquire); }

  // Searches pieces of the text until none is left; thread is 0 or 1, one
  // for each thread taking part. processEvents, if set, runs after each piece.
  void Work(size_t thread, const std::function<void()>& processEvents) {
    for (size_t k; (k = next_.fetch_add(1, std::memory_order_relaxed)) < pieces_;) {
      const size_t begin = k * piece_, end = std::min(text_.size(), begin + piece_);
      byMp3_.Scan(text_, begin, end, states_[thread][0]);
      byBackslash_.Scan(text_, begin, end, states_[thread][1]);
      if (processEvents) processEvents();
    }
  }

  // The patterns that fit no anchor, once the anchored search is done: on
  // the calling thread, in batches of at most maxStates automaton states.
  void SearchRest(const std::function<void()>& processEvents, size_t maxStates) {
    restFound_.assign(rest_.size(), 0);
    std::vector<uint32_t> ids;
    for (size_t first = 0; first < rest_.size();) {
      TPatternSet patterns;
      ids.clear();
      size_t last = first;
      for (; last < rest_.size() && (last == first || patterns.States() < maxStates); ++last)
        ids.push_back(patterns.Add(rest_[last]));
      patterns.Scan(text_, processEvents);
      for (size_t i = first; i < last; ++i) restFound_[i] = patterns.Found(ids[i - first]);
      first = last;
    }
  }

  // After Work on every thread and SearchRest.
  bool Found(TRef ref) const {
    const auto anywhere = [&](const TAnchoredSet& set, size_t which) {
      for (const auto& state : states_)
        if (set.Found(ref.id, state[which])) return true;
      return false;
    };
    switch (ref.kind) {
      case TRef::kByMp3: return anywhere(byMp3_, 0);
      case TRef::kByBackslash: return anywhere(byBackslash_, 1);
      case TRef::kByAutomaton: return restFound_[ref.id] != 0;
      case TRef::kNowhere: break;
    }
    return false;
  }

 private:
  // Small enough that the calling thread gets to its events often and that
  // the two threads finish close together.
  static constexpr size_t kPiece = size_t(256) << 10;

  std::string_view text_;
  TAnchoredSet byMp3_{"MP3"}, byBackslash_{"\\"};
  std::vector<std::string> rest_;
  std::vector<uint8_t> restFound_;
  TAnchoredSet::TState states_[kThreads][2];  // per thread, per anchored set
  size_t piece_ = 1, pieces_ = 0;
  std::atomic<size_t> next_{0};
  std::atomic<bool> ready_{false};
};

// A second thread for the comparison. Jobs run on it one at a time while
// the calling thread goes on. When it cannot be started, a job runs on the
// calling thread as it is posted. Its destructor waits for the job.
class THelper {
 public:
  // A job gets the events to call in between: none on the helper.
  using TJob = std::function<void(const std::function<void()>& processEvents)>;

  explicit THelper(const std::function<void()>& processEvents) : processEvents_(processEvents) {
    try {
      thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
    }
  }
  ~THelper() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  THelper(const THelper&) = delete;
  THelper& operator=(const THelper&) = delete;

  // False when jobs run on the calling thread.
  bool Running() const { return thread_.joinable(); }

  // Only when the previous job is done.
  void Post(TJob job) {
    if (!thread_.joinable()) {
      job(processEvents_);
      return;
    }
    {
      std::lock_guard lock(mutex_);
      job_ = std::move(job);
      busy_ = true;
    }
    changed_.notify_all();
  }

  // For a job: wakes Wait to look at its condition again.
  void Notify() {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }

  // Until the job is done, or until until() holds while it still runs; the
  // events run every 20 ms meanwhile. A job that failed throws its exception here.
  void Wait(const std::function<bool()>& until = {}) {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, std::chrono::milliseconds(20), [&] { return !busy_ || (until && until()); })) {
          if (!busy_ && error_) std::rethrow_exception(std::exchange(error_, nullptr));
          return;
        }
      }
      if (processEvents_) processEvents_();
    }
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || job_; });
      if (!job_) return;
      TJob job = std::move(job_);
      job_ = nullptr;
      lock.unlock();
      std::exception_ptr error;
      try {
        job({});
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      error_ = error;
      busy_ = false;
      changed_.notify_all();
    }
  }

  const std::function<void()>& processEvents_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  TJob job_;
  bool busy_ = false, stop_ = false;
  std::exception_ptr error_;
};

// Reads tags file after file; each file is opened relative to its folder,
// which stays open while that folder's files follow each other.
class TFolderCursor {
 public:
  explicit TFolderCursor(const TMp3FileList& files) : files_(files) {}
  ~TFolderCursor() {
    if (folderFd_ >= 0) ::close(folderFd_);
  }
  TFolderCursor(const TFolderCursor&) = delete;
  TFolderCursor& operator=(const TFolderCursor&) = delete;

  TId3v1Tag Read(size_t i) {
    const TMp3FileList::TFile& f = files_.Files[i];
    if (f.Folder != folder_) {
      if (folderFd_ >= 0) ::close(folderFd_);
      std::string folder = files_.NativeRoot.native();
      if (!files_.Folders[f.Folder].Native.empty()) AppendNative(folder, files_.Folders[f.Folder].Native);
      folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      folder_ = f.Folder;
    }
    return folderFd_ >= 0 ? ReadId3v1TagAt(folderFd_, f.NativeName.c_str()) : TId3v1Tag{};
  }

 private:
  const TMp3FileList& files_;
  uint32_t folder_ = UINT32_MAX;
  int folderFd_ = -1;
};

// Where the comparison gets the tags from.
class TTagSource {
 public:
  virtual ~TTagSource() = default;
  // On the helper thread, once it has searched for the names: takes a share
  // of the reading, if there is any, and tells the helper after each piece.
  virtual void Share(THelper&) {}
  // On the calling thread, while the helper searches for the names: all
  // tags, in list order.
  virtual const std::vector<TId3v1Tag>& Read(THelper& helper, const std::function<void()>& processEvents) = 0;
};

class TGivenTags final : public TTagSource {
 public:
  explicit TGivenTags(const std::vector<TId3v1Tag>& tags) : tags_(tags) {}
  const std::vector<TId3v1Tag>& Read(THelper&, const std::function<void()>&) override { return tags_; }

 private:
  const std::vector<TId3v1Tag>& tags_;
};

// The files' tags, in blocks of files that the calling thread and the
// helper take in turn. progress(i) runs on the calling thread, in list
// order, once file i's tag is read.
class TTagReader final : public TTagSource {
 public:
  TTagReader(const TMp3FileList& files, const std::function<void(size_t)>& progress)
      : files_(files), progress_(progress), tags_(files.size()), blocks_((files.size() + kBlock - 1) / kBlock),
        done_(blocks_) {}

  void Share(THelper& helper) override {
    ReadBlocks({}, [&] { helper.Notify(); });
  }

  const std::vector<TId3v1Tag>& Read(THelper& helper, const std::function<void()>& processEvents) override {
    ReadBlocks(processEvents, [&] { Report(); });
    // The blocks the helper still reads.
    while (reported_ < blocks_) {
      helper.Wait([&] { return Done(reported_); });
      if (!Done(reported_)) break;  // (the helper finishes every block it takes)
      Report();
    }
    return tags_;
  }

 private:
  static constexpr size_t kBlock = 32;

  bool Done(size_t block) const { return done_[block].load(std::memory_order_acquire) != 0; }

  // Takes blocks until none is left.
  void ReadBlocks(const std::function<void()>& afterFile, const std::function<void()>& afterBlock) {
    TFolderCursor cursor(files_);
    for (size_t b; (b = next_.fetch_add(1, std::memory_order_relaxed)) < blocks_;) {
      const size_t end = std::min(files_.size(), (b + 1) * kBlock);
      for (size_t i = b * kBlock; i < end; ++i) {
        tags_[i] = cursor.Read(i);
        if (afterFile) afterFile();
      }
      done_[b].store(1, std::memory_order_release);
      afterBlock();
    }
  }

  // The progress of the blocks done, as far as they follow each other.
  void Report() {
    for (; reported_ < blocks_ && Done(reported_); ++reported_) {
      const size_t end = std::min(files_.size(), (reported_ + 1) * kBlock);
      if (progress_)
        for (size_t i = reported_ * kBlock; i < end; ++i) progress_(i);
    }
  }

  const TMp3FileList& files_;
  const std::function<void(size_t)>& progress_;
  std::vector<TId3v1Tag> tags_;
  const size_t blocks_;
  std::atomic<size_t> next_{0};
  std::vector<std::atomic<uint8_t>> done_;  // per block
  size_t reported_ = 0;                     // blocks, on the calling thread
};

// The comparison: name(i) is file i's name in catalog form; the tags come
// from source, read on the calling thread while the helper already searches
// for the names.
template <class NameAt>
std::vector<size_t> Compare(size_t count, NameAt name, TTagSource& source, std::string_view text,
                            const std::function<void()>& processEvents, size_t maxStates) {
  // Row offsets with their flag stay within 31 bits.
  maxStates = std::min(maxStates, kSyncMaxStates);
  TSearch byName(text), byTag(text);
  std::vector<TSearch::TRef> nameRefs(count), tagRefs(count);
  // Declared after what its jobs use, so it is gone (its thread joined) before they are.
  THelper helper(processEvents);

  helper.Post([&](const std::function<void()>& events) {
    std::string folded;
    for (size_t i = 0; i < count; ++i) {
      folded.clear();
      AppendFoldedKey(name(i), folded);
      nameRefs[i] = byName.Add(folded);
    }
    byName.Build();
    helper.Notify();
    byName.Work(1, events);
    if (helper.Running()) source.Share(helper);
  });
  const std::vector<TId3v1Tag>& tags = source.Read(helper, processEvents);
  // Then this thread joins in, as soon as the names' patterns are ready.
  helper.Wait([&] { return byName.Ready(); });
  byName.Work(0, processEvents);
  helper.Wait();
  byName.SearchRest(processEvents, maxStates);

  std::vector<uint8_t> present(count, 0);
  std::string folded;
  for (size_t i = 0; i < count; ++i) {
    present[i] = byName.Found(nameRefs[i]);
    // A file its name found needs no tag pattern.
    if (present[i] || i >= tags.size() || tags[i].Artist.empty() || tags[i].Title.empty()) continue;
    folded.clear();
    AppendFoldedKey(tags[i].Artist, folded);
    AppendFoldedKey(" - ", folded);
    AppendFoldedKey(tags[i].Title, folded);
    tagRefs[i] = byTag.Add(folded);
  }
  byTag.Build();
  helper.Post([&](const std::function<void()>& events) { byTag.Work(1, events); });
  byTag.Work(0, processEvents);
  helper.Wait();
  byTag.SearchRest(processEvents, maxStates);

  std::vector<size_t> missing;
  for (size_t i = 0; i < count; ++i)
    if (!present[i] && !byTag.Found(tagRefs[i])) missing.push_back(i);
  return missing;
}

}  // namespace

std::string TMp3FileList::CatalogPath(size_t i) const {
  const TFile& f = Files[i];
  std::string path = CatalogRoot;
  path += Folders[f.Folder].Catalog;
  path += '\\';
  path += f.CatalogName;
  return path;
}

std::filesystem::path TMp3FileList::NativePath(size_t i) const {
  const TFile& f = Files[i];
  std::string path = NativeRoot.native();
  if (!Folders[f.Folder].Native.empty()) AppendNative(path, Folders[f.Folder].Native);
  AppendNative(path, f.NativeName);
  return path;
}

TMp3FileList CollectMp3Files(std::string_view catalogFolder, const std::filesystem::path& nativeFolder,
                             const std::function<void()>& processEvents) {
  TMp3FileList list;
  list.CatalogRoot = std::string(TrimSeparators(catalogFolder, '\\'));
  list.NativeRoot = TrimNative(nativeFolder);
  TCollector(list, processEvents).Walk();
  return list;
}

std::vector<size_t> MissingTrackIndexes(const std::vector<std::string>& names, const std::vector<TId3v1Tag>& tags,
                                        std::string_view catalogText, const std::function<void()>& processEvents,
                                        size_t maxStates) {
  if (names.empty()) return {};
  TGivenTags given(tags);
  return Compare(
      names.size(), [&](size_t i) -> std::string_view { return names[i]; }, given, catalogText, processEvents,
      maxStates);
}

std::vector<TId3v1Tag> ReadTags(const TMp3FileList& files, const std::function<void()>& processEvents) {
  std::vector<TId3v1Tag> tags(files.size());
  TFolderCursor cursor(files);
  for (size_t i = 0; i < files.size(); ++i) {
    tags[i] = cursor.Read(i);
    if (processEvents) processEvents();
  }
  return tags;
}

std::vector<size_t> FindMissingTracks(const TMp3FileList& files, const TCatalog& catalog, const TSyncSink& sink) {
  if (files.empty()) return {};
  const std::function<void(size_t)> progress = [&](size_t i) {
    if (sink.Progress) sink.Progress(SyncGaugePosition(i + 1, files.size()));
  };
  TTagReader reader(files, progress);
  // The catalog text is the keys one per line. The key buffer holds each key
  // followed by its line end; a folded pattern never holds a line-end byte,
  // so it occurs in the buffer exactly when it occurs in the keys joined
  // with any line end.
  return Compare(
      files.size(), [&](size_t i) -> std::string_view { return files.Files[i].CatalogName; }, reader,
      catalog.Keys.Bytes(), sink.ProcessEvents, kSyncMaxStates);
}

std::vector<TSyncCopy> CopyPairs(const TMp3FileList& files, const std::vector<size_t>& missing,
                                 std::string_view targetCatalog, const std::filesystem::path& targetNative,
                                 bool keepFolders) {
  const std::string_view target = TrimSeparators(targetCatalog, '\\');
  const std::string nativeTarget = TrimNative(targetNative).native();
  std::vector<size_t> indexes;
  indexes.reserve(missing.size());
  for (size_t i : missing)
    if (i < files.size()) indexes.push_back(i);
  std::vector<TSyncCopy> pairs(indexes.size());
  const auto make = [&](size_t from, size_t to) {
    std::string native;
    for (size_t k = from; k < to; ++k) {
      const size_t i = indexes[k];
      const TMp3FileList::TFile& f = files.Files[i];
      const TMp3FileList::TFolder& folder = files.Folders[f.Folder];
      TSyncCopy& pair = pairs[k];
      pair.SourceCatalog = files.CatalogPath(i);
      pair.Source = files.NativePath(i);
      pair.TargetCatalog.reserve(target.size() + folder.Catalog.size() + 1 + f.CatalogName.size());
      pair.TargetCatalog = target;
      native = nativeTarget;
      if (keepFolders) {
        pair.TargetCatalog += folder.Catalog;
        if (!folder.Native.empty()) AppendNative(native, folder.Native);
      }
      pair.TargetCatalog += '\\';
      pair.TargetCatalog += f.CatalogName;
      AppendNative(native, f.NativeName);
      pair.Target = native;
    }
  };
  // Most of the time goes into the paths' parts, each a string of its own;
  // for many pairs a second thread makes the second half.
  constexpr size_t kPairsForTwoThreads = 1000;
  const size_t half = pairs.size() >= kPairsForTwoThreads ? pairs.size() / 2 : pairs.size();
  std::exception_ptr error;
  {
    std::jthread second;
    if (half < pairs.size()) {
      try {
        second = std::jthread([&] {
          try {
            make(half, pairs.size());
          } catch (...) {
            error = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
        make(half, pairs.size());
      }
    }
    make(0, half);
  }  // (joined here, also when make throws)
  if (error) std::rethrow_exception(error);
  return pairs;
}

}  // namespace kt
