/*
 * Records each benchmark's real and CPU time per iteration while the console output runs as usual,
 * then checks those times against the ratios and CPU limits that benchmark files queued during
 * static initialisation. ReportRatio and ReportCpuLimit only queue entries, and nothing is
 * compared until main has run every benchmark. Names must match benchmark_name() exactly,
 * including suffixes such as "/min_time:3.000/real_time", or the entry is skipped silently.
 */
#include "bench/BenchMain.h"

#include <cstdio>
#include <map>
#include <vector>

namespace kt::bench {
namespace {

struct Ratio {
  std::string name, floor;
  double limit;
};

// The vector is a function-local static, built on first call, so registrations from other files'
// static initialisers land here whatever order those files are initialised in.
std::vector<Ratio>& Ratios() {
  static std::vector<Ratio> r;
  return r;
}

struct Figure {
  std::string name;
  double limitMs;
};

std::vector<Figure>& Figures() {
  static std::vector<Figure> f;
  return f;
}

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // Only plain iteration runs count, and aggregate rows such as means are left out. A later run
    // of the same name overwrites an earlier one.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
      {
        times[r.benchmark_name()] = r.GetAdjustedRealTime();
        // Adjusted CPU time is in the run's own unit. Dividing by the unit's multiplier gives
        // seconds, and multiplying by 1e3 gives milliseconds: 150 in kMillisecond becomes 150 /
        // 1e3 * 1e3 = 150 ms.
        cpuMs[r.benchmark_name()] =
            r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, double> cpuMs;  // CPU time per iteration, milliseconds
};

}  // namespace

void ReportRatio(const std::string& name, const std::string& floor, double limit) {
  Ratios().push_back({name, floor, limit});
}

void ReportCpuLimit(const std::string& name, double limitMs) { Figures().push_back({name, limitMs}); }

}  // namespace kt::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kt::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatios (real time against the floor):\n");
  for (const auto& r : kt::bench::Ratios()) {
    auto a = reporter.times.find(r.name), b = reporter.times.find(r.floor);
    // A missing name, or a floor of zero or less, prints nothing for that ratio and so never
    // divides by zero.
    if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
    const double ratio = a->second / b->second;
    // A limit of 0, the default, prints the ratio alone. An OVER result is only printed, and main
    // still returns 0.
    if (r.limit > 0)
      std::printf("  %-40s / %-40s = %6.2f  (limit %.2f: %s)\n", r.name.c_str(), r.floor.c_str(), ratio, r.limit,
                  ratio <= r.limit ? "ok" : "OVER");
    else
      std::printf("  %-40s / %-40s = %6.2f\n", r.name.c_str(), r.floor.c_str(), ratio);
  }
  if (!kt::bench::Figures().empty()) std::printf("\nCPU time per run against its limit:\n");
  for (const auto& f : kt::bench::Figures()) {
    auto a = reporter.cpuMs.find(f.name);
    if (a == reporter.cpuMs.end()) continue;
    std::printf("  %-40s = %8.1f ms  (limit %.0f ms: %s)\n", f.name.c_str(), a->second, f.limitMs,
                a->second <= f.limitMs ? "ok" : "OVER");
  }
  benchmark::Shutdown();
  return 0;
}
