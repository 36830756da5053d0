// The runner's crash report in forked children: the script call stack, the failing
// function, the signal and the backtrace, in the -minidumpdir folder or else in the
// game's save area.
#include <atomic>
#include <dirent.h>
#include <gtest/gtest.h>

#include "Code/ScriptTrace.h"
#include "Runner/CommandLine.h"
#include "Runner/CrashReport.h"
#include "IO/RunnerPaths.h"
#include "platform/ChildProcess.h"
#include "platform/process/CrashHandler.h"

namespace {

__attribute__((noinline)) void CrashInScript() {
  ScriptTraceScope outer("ril_Script_outer", 3);
  ScriptTraceScope inner("ril_Script_inner", 7);
  std::atomic_signal_fence(std::memory_order_seq_cst); // the frames are stored before the fault
  testfiles::WriteToInaccessiblePage();
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* d = readdir(dir))
      if (d->d_name[0] != '.') files.push_back(folder + "/" + d->d_name);
    closedir(dir);
  }
  return files;
}

// The report up to the faulting address (which varies), and what follows it.
const char kExpected[] = "\nException detected during headless!\nRIL stack frame is!\n"
                         "ril_Script_inner\nril_Script_outer\nFailing function is\nril_Script_inner\n"
                         "Exception happened code=0000000b address=0x";
const char kExpectedAfterAddress[] = "\nSignal: SIGSEGV (11)\nBacktrace:\n";

// Whether text holds the report at `at` (npos: anywhere).
bool HoldsReport(const std::string& text, bool atStart) {
  size_t at = text.find(kExpected);
  if (at == std::string::npos || (atStart && at != 0)) return false;
  size_t address = at + sizeof kExpected - 1;
  size_t end = text.find_first_not_of("0123456789abcdef", address);
  return end > address && text.compare(end, sizeof kExpectedAfterAddress - 1, kExpectedAfterAddress) == 0;
}

TEST(CrashReport, TheReportNamesTheScriptStackAndGoesToTheDumpFolder) {
  testfiles::TempFolder dumps;
  testfiles::ChildResult child = testfiles::RunInChild([&] {
    ProcessCommandLine(("runner -minidump -minidumpdir " + dumps.Path()).c_str());
    CrashReport_Install();
    CrashInScript();
  });
  ASSERT_TRUE(child.finished);
  EXPECT_EQ(child.exitCode, 1);
  EXPECT_TRUE(HoldsReport(child.stderrText, false)) << child.stderrText;
  std::vector<std::string> files = FilesIn(dumps.Path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(HoldsReport(testfiles::ReadFile(files[0]), true));
}

TEST(CrashReport, WithoutADumpFolderTheReportGoesToTheSaveArea) {
  testfiles::TempFolder data;
  testfiles::ChildResult child = testfiles::RunInChild([&] {
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    SaveArea_Reset(); // the parent may have computed a prefix for another data home
    ProcessCommandLine("runner -headless");
    CrashReport_Install();
    SaveArea_SetGameName("Crashy");
    SaveArea_GetPrefix(); // the header loader's first use points the report there
    CrashInScript();
  });
  ASSERT_TRUE(child.finished);
  EXPECT_EQ(child.exitCode, 1);
  std::vector<std::string> files = FilesIn(data / "Crashy");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(HoldsReport(testfiles::ReadFile(files[0]), true));
}

TEST(CrashReport, OffUnlessACrashSwitchIsGiven) {
  testfiles::ChildResult child = testfiles::RunInChild([] {
    ProcessCommandLine("runner");
    CrashReport_Install();
    _exit(Crash_Installed() ? 3 : 4);
  });
  EXPECT_EQ(child.exitCode, 4);
}

} // namespace
