// Synchronisation of a source folder of 10,000 tracks against a catalog of
// 1,000,000 tracks.
//
// The source is a tree of 100 folders x 100 small tagged files below /tmp
// (300 bytes plus a 128-byte ID3v1 block), written once and removed at the
// end; a quarter of the files carry the name of a catalog track, so they are
// present, and the rest are not. Measured with a warm cache:
//   the run: collecting the files, reading their tags, comparing them with
//   the catalog's search keys and working out the copy pairs,
// against the floor: a bare walk of the source tree that lists every folder
// and reads the last 128 bytes of every file, plus one bare pass over the
// catalog's keys (memchr for a byte that is not there).

#include "bench/BenchMain.h"
#include "bench/Fixtures.h"
#include "catalog/CatalogLoader.h"
#include "platform/Cp1252.h"
#include "tools/Synchronisation.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kt::bench {
namespace {

constexpr size_t kCatalogTracks = 1'000'000;
constexpr int kFolders = 100, kFilesPerFolder = 100;
constexpr size_t kSourceFiles = size_t(kFolders) * kFilesPerFolder;

class TSource {
 public:
  TSource() {
    const TLineList& lines = TrackLines(kCatalogTracks);
    catalog_.Tracks = lines;
    BuildSearchKeys(catalog_);

    base_ = MakeTempFolder("klangtruhe-bench-sync-");
    const std::string audio(300, '\xFF');
    std::mt19937 rng(11);
    for (int f = 0; f < kFolders; ++f) {
      char folder[64];
      std::snprintf(folder, sizeof folder, "Gruppe %d/Band %03d - Album", f % 7, f);
      const std::filesystem::path dir = base_ / folder;
      std::filesystem::create_directories(dir);
      for (int t = 0; t < kFilesPerFolder; ++t) {
        char artist[32], title[32];
        std::snprintf(artist, sizeof artist, "Band %03d", f);
        std::snprintf(title, sizeof title, "Lied %05d", f * kFilesPerFolder + t);
        std::string name;
        if (rng() % 4 == 0) {
          // The file name of a catalog track: present.
          const std::string_view line = lines[rng() % lines.size()];
          const size_t end = line.find(".mp3 [");
          const size_t start = line.rfind('\\', end) + 1;
          // On disk in UTF-8, as the catalog's Windows-1252 name comes back from it.
          name = Cp1252ToUtf8(line.substr(start, end - start)) + ".mp3";
          // Unique in its folder, and the catalog's name still inside it.
          if (std::filesystem::exists(dir / name)) name = std::to_string(t) + " " + name;
        } else {
          char n[64];
          std::snprintf(n, sizeof n, "%02d - Band %03d - Lied %05d.mp3", t, f, f * kFilesPerFolder + t);
          name = n;
        }
        WriteFile((dir / name).string(), audio + Tag(artist, title));
      }
    }
  }
  ~TSource() {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  const std::filesystem::path& folder() const { return base_; }
  const TCatalog& catalog() const { return catalog_; }

 private:
  std::filesystem::path base_;
  TCatalog catalog_;
};

const TSource& Source() {
  static const TSource source;
  return source;
}

void BM_Synchronisation(benchmark::State& state) {
  const TSource& s = Source();
  size_t files = 0, missing = 0;
  for (auto _ : state) {
    const TMp3FileList list = CollectMp3Files("d:\\quelle", s.folder());
    const std::vector<size_t> m = FindMissingTracks(list, s.catalog());
    const std::vector<TSyncCopy> pairs = CopyPairs(list, m, "e:\\ziel", "/tmp/ziel", true);
    files = list.size();
    missing = pairs.size();
    benchmark::DoNotOptimize(pairs.data());
  }
  if (files != kSourceFiles) state.SkipWithError("the run did not find every file");
  if (missing == 0 || missing == files) state.SkipWithError("the comparison found all or nothing");
  state.counters["missing"] = double(missing);
}

// The floor: ReadTree (Fixtures.h), plus one bare pass over the catalog text.
void BM_SynchronisationFloor(benchmark::State& state) {
  const TSource& s = Source();
  const std::string root = s.folder().string();
  const std::string_view text = s.catalog().Keys.Bytes();
  size_t tags = 0;
  for (auto _ : state) {
    tags = ReadTree(root);
    const void* hit = std::memchr(text.data(), '\x01', text.size());
    benchmark::DoNotOptimize(hit);
    benchmark::DoNotOptimize(tags);
  }
  if (tags != kSourceFiles) state.SkipWithError("the walk did not find every tag");
  state.counters["catalog_MB"] = double(text.size()) / 1e6;
}

BENCHMARK(BM_SynchronisationFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Synchronisation)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

const bool registered = (ReportRatio("BM_Synchronisation/min_time:3.000/real_time",
                                     "BM_SynchronisationFloor/min_time:3.000/real_time", 1.5),
                         true);

}  // namespace
}  // namespace kt::bench
