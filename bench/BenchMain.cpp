// Entry point of the benchmark executable: the calling thread is the runner's main
// thread and the pools are on, as in the runner; console output stays quiet. A
// workload registered as "<name>/runner", "<name>/lua54" and "<name>/luajit" (same
// arguments) gets a closing table of the runner's time over each Lua peer's (medians
// when the run has repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "BenchSetup.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"
#include "Runtime/Runtime.h"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions the median stands for the workload; else its one run.
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0) continue;
      std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        m_medians[name] = Times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      else if (run.run_type == Run::RT_Iteration)
        m_times[name] = Times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, time] : m_medians)
      m_times[name] = time;
    bool header = false;
    for (const auto& [name, time] : m_times) {
      size_t at = name.find("/runner");
      if (at == std::string::npos) continue;
      std::string rest = name.substr(at + 7);
      auto peer = [&](const char* label, bool cpu) {
        auto it = m_times.find(name.substr(0, at) + "/" + label + rest);
        double mine = cpu ? time.cpu : time.real, theirs = it == m_times.end() ? 0 : cpu ? it->second.cpu : it->second.real;
        return theirs <= 0 ? -1.0 : mine / theirs;
      };
      if (!header)
        std::printf("\n%-44s %10s %10s %10s %10s\n", "runner time / peer time", "5.4 real", "5.4 cpu", "JIT real",
                    "JIT cpu");
      header = true;
      std::printf("%-44s %10.2f %10.2f %10.2f %10.2f\n", name.c_str(), peer("lua54", false), peer("lua54", true),
                  peer("luajit", false), peer("luajit", true));
    }
  }

private:
  struct Times {
    double real, cpu;
  };
  std::map<std::string, Times> m_times;
  std::map<std::string, Times> m_medians;
};

} // namespace

int main(int argc, char** argv) {
  if (!Bench_Start(&argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
