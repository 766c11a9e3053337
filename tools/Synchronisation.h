#pragma once
// Synchronisation: which MP3 files below a source folder the catalog does not
// hold yet, and where their copies go.
//
// The run has three steps, all plain logic here (the windows only drive them):
//   1. CollectMp3Files: every MP3 file below the source folder, depth first.
//   2. FindMissingTracks: a file counts as present when its folded file name,
//      or (artist and title both non-empty) the folded "artist - title" of its
//      ID3v1 tag, occurs anywhere in the catalog text: all search keys joined
//      in order, one per line. Otherwise it is missing.
//      A folded file name ends in "MP3" and a folded tag holds the "\" of
//      " - ", so the search looks at those places of the catalog text only:
//      names first, on a second thread while the tags are read, then the
//      tags of the files their names did not find, on both threads.
//   3. CopyPairs: the source and target path of each missing file, flat into
//      the target folder or with the folder structure below the source folder.
//
// Paths exist twice: in catalog form (Windows-1252, "\" separators, the form
// the user types and the catalog holds; file names are compared in it) and
// natively (what the file system is asked for).

#include "catalog/Catalog.h"
#include "catalog/Id3v1Tag.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kt {

// The progress gauge of the comparison: 0 to 10000.
inline constexpr int kSyncGaugeRange = 10000;
// 10000 × done / total, rounded to the nearest whole number, halves to the
// even one; total 0 gives the full range.
int SyncGaugePosition(size_t done, size_t total);

// A folder text as the dialog keeps it: without one trailing "\".
std::string_view WithoutTrailingBackslash(std::string_view text);

// True when the name ends in ".mp3", ASCII letter case ignored.
bool HasMp3Extension(std::string_view name);

// The MP3 files found below a source folder, in the order of the walk.
struct TMp3FileList {
  // The source folder in both forms, without trailing separators.
  std::string CatalogRoot;
  std::filesystem::path NativeRoot;

  // A folder below the root that holds files: its path relative to the root,
  // in catalog form beginning with "\" ("\Pop\Abba"; "" for the root itself)
  // and natively ("Pop/Abba"; "" for the root).
  struct TFolder {
    std::string Catalog;
    std::string Native;
  };
  struct TFile {
    uint32_t Folder;          // in Folders
    std::string CatalogName;  // the file name in catalog form
    std::string NativeName;   // the file name on disk
  };
  std::vector<TFolder> Folders;
  std::vector<TFile> Files;

  size_t size() const { return Files.size(); }
  bool empty() const { return Files.empty(); }
  // Root + relative folder + "\" + name: the path as the catalog would write it.
  std::string CatalogPath(size_t i) const;
  std::filesystem::path NativePath(size_t i) const;
};

// Every entry of the folder (hidden ones too), in the order the file system
// lists them; a folder is walked completely at once (depth first), any other
// entry whose name ends in ".mp3" (any letter case) is a file of the list. A
// folder that cannot be listed adds nothing; a folder already on the path
// from the root (the same device and inode, reached through a link) is not
// entered again. processEvents, if set, runs after every entry.
TMp3FileList CollectMp3Files(std::string_view catalogFolder, const std::filesystem::path& nativeFolder,
                             const std::function<void()>& processEvents = {});

// The comparison itself, on given names and tags: the indexes of the missing
// files in order. names[i] is file i's name in catalog form, tags[i] its tag
// (same length as names). An empty folded pattern occurs nowhere.
// The names' patterns are searched for first, the tags' only for the files
// their names did not find. A pattern that ends in "MP3" is looked for only
// where the catalog text holds "MP3", any other one that holds a "\" only
// where the text holds a "\"; one look at such a place settles all
// patterns. The calling thread and a helper thread share the text in
// pieces. Patterns that hold neither go to one automaton in one pass over
// the text, or in one pass per batch of them when it would outgrow maxStates
// states (each takes about 150 bytes). processEvents, if set, runs on the
// calling thread only: between pieces of the text, every few megabytes of an
// automaton's pass, and every 20 ms while it waits for the helper. No thread
// is left running on return; when none can be started, all runs on the
// calling thread.
inline constexpr size_t kSyncMaxStates = size_t(1) << 19;
std::vector<size_t> MissingTrackIndexes(const std::vector<std::string>& names, const std::vector<TId3v1Tag>& tags,
                                        std::string_view catalogText,
                                        const std::function<void()>& processEvents = {},
                                        size_t maxStates = kSyncMaxStates);

// Both run on the calling thread only.
struct TSyncSink {
  std::function<void()> ProcessEvents;      // between steps, for the user interface
  // Once per file, in list order, with SyncGaugePosition(i + 1, count), as
  // the files' tags are read; the rest of the comparison is short beside it.
  std::function<void(int gauge)> Progress;
};

// Reads the ID3v1 tag of every file (a file that cannot be read counts as
// untagged) and compares all of them with the catalog's search keys, as
// MissingTrackIndexes does: the indexes of the missing files in list order.
// The calling thread reads the tags while the helper searches for the
// names; the helper then takes a share of the files still to be read.
std::vector<size_t> FindMissingTracks(const TMp3FileList& files, const TCatalog& catalog, const TSyncSink& sink = {});

// The tags of the files, in list order, read on the calling thread.
std::vector<TId3v1Tag> ReadTags(const TMp3FileList& files, const std::function<void()>& processEvents = {});

// One copy: source and target, in catalog form and natively.
struct TSyncCopy {
  std::string SourceCatalog, TargetCatalog;
  std::filesystem::path Source, Target;
  friend bool operator==(const TSyncCopy&, const TSyncCopy&) = default;
};

// The copies of the missing files, in list order. Flat: target + "\" + name;
// keeping the folder structure: target + the file's folder below the source
// root + "\" + name. Trailing separators of the target are ignored. Two
// files of the same name give the same target when flat; the later one
// overwrites the earlier one in the copy. Indexes past the list are left
// out. A long list is made on two threads.
std::vector<TSyncCopy> CopyPairs(const TMp3FileList& files, const std::vector<size_t>& missing,
                                 std::string_view targetCatalog, const std::filesystem::path& targetNative,
                                 bool keepFolders);

}  // namespace kt
