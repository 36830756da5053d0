// The built-in functions the runner registers, kept as a sorted text list in the
// repository (runner/builtins.txt: one "<name> <argument count>" line each, -1 for any
// count), so every change shows the built-ins it adds or drops and a misspelled
// registration shows up in review. Regenerate it after changing a family with
//   RUNNER_UPDATE_BUILTINS=1 build/tests/runner_tests --gtest_filter=BuiltinList.*
// (No family registers built-in variables yet; they get a section when one does.)
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Code/Function.h"
#include "Debug/Error.h"
#include "Function/Function_Init.h"

namespace {

const char* const kListPath = RUNNER_SOURCE_DIR "/runner/builtins.txt";
const char* const kHeader =
    "# Every built-in function the runner registers: name and argument count (-1: any).\n"
    "# Checked by tests/runner/Files/Function/BuiltinListTest.cpp; regenerate with\n"
    "#   RUNNER_UPDATE_BUILTINS=1 build/tests/runner_tests --gtest_filter=BuiltinList.*\n";

// The list of the full registration, sorted by name.
std::vector<std::string> LiveLines() {
  Function_FreeTable();
  Error_ClearState();
  Function_Init();
  std::vector<std::string> lines;
  for (int32_t i = 0; i < Function_Count(); ++i) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t argc = 0;
    if (Function_GetBuiltinInfo(i, &name, &fn, &argc) && name)
      lines.push_back(std::string(name) + " " + std::to_string(argc));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> FileLines(bool* found) {
  std::ifstream in(kListPath);
  *found = bool(in);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

// Lines of a that b lacks, each with the prefix.
std::string Missing(const std::vector<std::string>& a, const std::vector<std::string>& b,
                    const char* prefix) {
  std::set<std::string> inB(b.begin(), b.end());
  std::string out;
  for (const std::string& line : a)
    if (!inB.count(line)) out += std::string(prefix) + line + "\n";
  return out;
}

} // namespace

TEST(BuiltinList, MatchesTheRegisteredTable) {
  std::vector<std::string> live = LiveLines();
  ASSERT_FALSE(live.empty());
  const char* update = std::getenv("RUNNER_UPDATE_BUILTINS");
  if (update && *update && std::string(update) != "0") {
    std::ofstream out(kListPath, std::ios::trunc);
    out << kHeader;
    for (const std::string& line : live)
      out << line << "\n";
    ASSERT_TRUE(bool(out)) << "could not write " << kListPath;
    return;
  }
  bool found = false;
  std::vector<std::string> listed = FileLines(&found);
  ASSERT_TRUE(found) << "no " << kListPath;
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end())) << kListPath << " is not sorted";
  std::string difference = Missing(live, listed, "+ ") + Missing(listed, live, "- ");
  EXPECT_EQ(difference, "")
      << "the registered built-ins differ from " << kListPath
      << " (+ registered, not listed; - listed, not registered).\n"
      << "If the change is meant, regenerate the list:\n"
      << "  RUNNER_UPDATE_BUILTINS=1 build/tests/runner_tests --gtest_filter=BuiltinList.*\n";
}
