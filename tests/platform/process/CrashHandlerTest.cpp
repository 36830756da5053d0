// The crash handler, in forked children: each fatal signal ends the child with exit
// code 1 after writing the report to standard error and to the report file.
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>

#include "platform/ChildProcess.h"
#include "platform/process/CrashHandler.h"

namespace {

void TestReporter(const CrashContext& crash) {
  Crash_Write(crash, "report for ");
  Crash_Write(crash, crash.signalName);
  Crash_Write(crash, " number ");
  Crash_WriteNumber(crash, crash.signal);
  Crash_Write(crash, " hex ");
  Crash_WriteHex(crash, 0xBEEF, 8);
  Crash_Write(crash, "\nBacktrace:\n");
  Crash_WriteBacktrace(crash);
}

TEST(CrashHandler, EachFatalSignalWritesTheReportAndExitsWithOne) {
  struct Case {
    const char* name;
    int signal;
    void (*crash)();
  } cases[] = {
      {"SIGSEGV", SIGSEGV, testfiles::WriteToInaccessiblePage},    {"SIGABRT", SIGABRT, [] { std::abort(); }},
      {"SIGFPE", SIGFPE, [] { raise(SIGFPE); }}, {"SIGILL", SIGILL, [] { raise(SIGILL); }},
      {"SIGBUS", SIGBUS, [] { raise(SIGBUS); }},
  };
  for (const Case& c : cases) {
    testfiles::TempFolder folder;
    std::string reports = folder / "nested/reports";
    std::string reportPath;
    testfiles::ChildResult child = testfiles::RunInChild([&] {
      Crash_SetReportFolder(reports.c_str());
      Crash_Install(TestReporter);
      c.crash();
    });
    ASSERT_TRUE(child.finished) << c.name;
    EXPECT_EQ(child.exitCode, 1) << c.name;
    std::string expected = std::string("report for ") + c.name + " number " + std::to_string(c.signal) +
                           " hex 0000beef\nBacktrace:\n";
    EXPECT_NE(child.stderrText.find(expected), std::string::npos) << child.stderrText;

    // The one report file in the created folder holds the same report with frames.
    std::vector<std::string> files;
    if (DIR* dir = opendir(reports.c_str())) {
      while (dirent* d = readdir(dir))
        if (d->d_name[0] != '.') files.push_back(d->d_name);
      closedir(dir);
    }
    ASSERT_EQ(files.size(), 1u) << c.name;
    EXPECT_EQ(files[0].size(), 36u + 4u) << files[0]; // a UUID and ".txt"
    std::string report = testfiles::ReadFile(reports + "/" + files[0]);
    size_t at = report.find(expected);
    ASSERT_NE(at, std::string::npos) << report;
    EXPECT_GT(report.size(), at + expected.size() + 10) << "no backtrace frames";
    EXPECT_NE(child.stderrText.find("Crash report filepath is " + reports + "/" + files[0] + ".\n"),
              std::string::npos);
  }
}

TEST(CrashHandler, WithoutAFolderTheReportGoesToStandardErrorOnly) {
  testfiles::ChildResult child = testfiles::RunInChild([] {
    Crash_SetReportFolder("");
    Crash_Install(TestReporter);
    raise(SIGSEGV);
  });
  ASSERT_TRUE(child.finished);
  EXPECT_EQ(child.exitCode, 1);
  EXPECT_NE(child.stderrText.find("report for SIGSEGV"), std::string::npos);
  EXPECT_EQ(child.stderrText.find("filepath"), std::string::npos);
}

TEST(CrashHandler, AnUnwritableFolderIsReportedAndTheReportStillReachesStandardError) {
  testfiles::TempFolder folder;
  std::string blocker = folder / "file";
  ASSERT_TRUE(testfiles::WriteFile(blocker, "x"));
  std::string reports = blocker + "/reports"; // below a plain file: cannot be made
  testfiles::ChildResult child = testfiles::RunInChild([&] {
    Crash_SetReportFolder(reports.c_str());
    Crash_Install(TestReporter);
    raise(SIGSEGV);
  });
  ASSERT_TRUE(child.finished);
  EXPECT_EQ(child.exitCode, 1);
  EXPECT_NE(child.stderrText.find("CreateFile " + reports + "/"), std::string::npos) << child.stderrText;
  EXPECT_NE(child.stderrText.find(" failed. Error: 20 \n"), std::string::npos) << child.stderrText; // ENOTDIR
  EXPECT_NE(child.stderrText.find("report for SIGSEGV"), std::string::npos);
}

} // namespace
