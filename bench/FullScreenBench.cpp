// One background picture of the full-screen view at 1920 x 1080: 324,000
// points, each lighting a pixel only where the view is black. The maps keep
// the orbit on the screen, so every point is computed (no early end).

#include "bench/BenchMain.h"
#include "player/FullScreenPicture.h"

#include <algorithm>
#include <vector>

namespace kt::bench {
namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void BM_FullScreenPicture(benchmark::State& state) {
  TPictureMaps maps;
  const double m[4][6] = {{0.5, 0, 0, 0.5, 0, 0},
                          {0.5, 0, 0, 0.5, 1, 0},
                          {0.5, 0, 0, 0.5, 0, 1},
                          {0.5, 0.1, -0.1, 0.5, 1, 1}};
  std::copy(&m[0][0], &m[0][0] + 24, &maps.Map[0][0]);
  maps.Colour = PictureColour(200, 1);
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  // The title and the bar: a tenth of the screen is lit already.
  std::vector<uint8_t> covered(pixels.size(), 0);
  std::fill(covered.begin(), covered.begin() + covered.size() / 10, 1);
  TRandom random(3);
  size_t points = 0;
  for (auto _ : state) {
    std::fill(pixels.begin(), pixels.end(), 0xFF000000u);
    TPictureDrawer drawer(kWidth, kHeight, maps, random);
    while (drawer.Draw(4096, pixels.data(), covered)) {
    }
    if (drawer.Runaway()) state.SkipWithError("the picture ended early");
    points = PicturePoints(kWidth, kHeight);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["points"] = double(points);
}

BENCHMARK(BM_FullScreenPicture)->Unit(benchmark::kMillisecond);

const bool registered = (ReportCpuLimit("BM_FullScreenPicture", 150), true);

}  // namespace
}  // namespace kt::bench
