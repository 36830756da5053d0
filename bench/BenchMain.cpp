// Entry point of the benchmark executable: the calling thread is the runner's main
// thread and the pools are on, as in the runner; console output stays quiet. A
// workload registered as "<name>/runner", "<name>/lua54" and "<name>/luajit" (same
// arguments) gets a closing table of the runner's time over each Lua peer's (medians
// when the run has repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Thread.h"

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
        m_medians[name] = run.GetAdjustedRealTime();
      else if (run.run_type == Run::RT_Iteration)
        m_times[name] = run.GetAdjustedRealTime();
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
      auto peer = [&](const char* label) {
        auto it = m_times.find(name.substr(0, at) + "/" + label + rest);
        return it == m_times.end() || it->second <= 0 ? -1.0 : time / it->second;
      };
      if (!header) std::printf("\n%-40s %12s %12s\n", "runner time / peer time", "Lua 5.4", "LuaJIT");
      header = true;
      std::printf("%-40s %12.2f %12.2f\n", name.c_str(), peer("lua54"), peer("luajit"));
    }
  }

private:
  std::map<std::string, double> m_times;
  std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char** argv) {
  Thread_MarkMain();
  MemoryManager::EnablePools();
  Console_SetStdout(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
