#include "tools/Synchronisation.h"

#include "platform/Cp1252.h"
#include "platform/FolderWalk.h"
#include "search/FoldSearchKey.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
  std::filesystem::path path = NativeRoot;
  if (!Folders[f.Folder].Native.empty()) path /= Folders[f.Folder].Native;
  return path / f.NativeName;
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
  constexpr uint32_t kNoPattern = UINT32_MAX;
  std::vector<bool> present(names.size(), false);
  std::vector<std::pair<uint32_t, uint32_t>> ids;
  std::string folded;
  // Row offsets with their flag stay within 31 bits.
  maxStates = std::min(maxStates, kSyncMaxStates);
  // As many files' patterns at a time as the automaton's size allows; a
  // large source folder takes one pass over the catalog text per batch.
  for (size_t first = 0; first < names.size();) {
    TPatternSet patterns;
    ids.clear();
    size_t last = first;
    for (; last < names.size() && (last == first || patterns.States() < maxStates); ++last) {
      std::pair<uint32_t, uint32_t> id{patterns.Add(FoldSearchKey(names[last])), kNoPattern};
      const TId3v1Tag* tag = last < tags.size() ? &tags[last] : nullptr;
      if (tag && !tag->Artist.empty() && !tag->Title.empty()) {
        folded.clear();
        AppendFoldedKey(tag->Artist, folded);
        AppendFoldedKey(" - ", folded);
        AppendFoldedKey(tag->Title, folded);
        id.second = patterns.Add(folded);
      }
      ids.push_back(id);
    }
    patterns.Scan(catalogText, processEvents);
    for (size_t i = first; i < last; ++i) {
      const auto [byName, byTag] = ids[i - first];
      present[i] = patterns.Found(byName) || (byTag != kNoPattern && patterns.Found(byTag));
    }
    first = last;
  }
  std::vector<size_t> missing;
  for (size_t i = 0; i < names.size(); ++i)
    if (!present[i]) missing.push_back(i);
  return missing;
}

std::vector<TId3v1Tag> ReadTags(const TMp3FileList& files, const std::function<void()>& processEvents) {
  std::vector<TId3v1Tag> tags(files.size());
  // Each file is opened relative to its folder, which stays open while that
  // folder's files follow each other.
  uint32_t openFolder = UINT32_MAX;
  int folderFd = -1;
  for (size_t i = 0; i < files.size(); ++i) {
    const TMp3FileList::TFile& f = files.Files[i];
    if (f.Folder != openFolder) {
      if (folderFd >= 0) ::close(folderFd);
      std::filesystem::path folder = files.NativeRoot;
      if (!files.Folders[f.Folder].Native.empty()) folder /= files.Folders[f.Folder].Native;
      folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      openFolder = f.Folder;
    }
    if (folderFd >= 0) tags[i] = ReadId3v1TagAt(folderFd, f.NativeName.c_str());
    if (processEvents) processEvents();
  }
  if (folderFd >= 0) ::close(folderFd);
  return tags;
}

std::vector<size_t> FindMissingTracks(const TMp3FileList& files, const TCatalog& catalog, const TSyncSink& sink) {
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const TMp3FileList::TFile& f : files.Files) names.push_back(f.CatalogName);
  const std::vector<TId3v1Tag> tags = ReadTags(files, sink.ProcessEvents);
  // The catalog text is the keys one per line. The key buffer holds each key
  // followed by its line end; a folded pattern never holds a line-end byte,
  // so it occurs in the buffer exactly when it occurs in the keys joined
  // with any line end.
  const std::vector<size_t> missing = MissingTrackIndexes(names, tags, catalog.Keys.Bytes(), sink.ProcessEvents);
  if (sink.Progress)
    for (size_t i = 0; i < files.size(); ++i) sink.Progress(SyncGaugePosition(i + 1, files.size()));
  return missing;
}

std::vector<TSyncCopy> CopyPairs(const TMp3FileList& files, const std::vector<size_t>& missing,
                                 std::string_view targetCatalog, const std::filesystem::path& targetNative,
                                 bool keepFolders) {
  const std::string_view target = TrimSeparators(targetCatalog, '\\');
  const std::filesystem::path nativeTarget = TrimNative(targetNative);
  std::vector<TSyncCopy> pairs;
  pairs.reserve(missing.size());
  for (size_t i : missing) {
    if (i >= files.size()) continue;
    const TMp3FileList::TFile& f = files.Files[i];
    const TMp3FileList::TFolder& folder = files.Folders[f.Folder];
    TSyncCopy pair;
    pair.SourceCatalog = files.CatalogPath(i);
    pair.Source = files.NativePath(i);
    pair.TargetCatalog = std::string(target);
    pair.Target = nativeTarget;
    if (keepFolders) {
      pair.TargetCatalog += folder.Catalog;
      if (!folder.Native.empty()) pair.Target /= folder.Native;
    }
    pair.TargetCatalog += '\\';
    pair.TargetCatalog += f.CatalogName;
    pair.Target /= f.NativeName;
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

}  // namespace kt
