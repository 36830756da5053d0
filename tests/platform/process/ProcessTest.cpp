// The process service: command lines from argv, the executable's path, the
// environment, and children started without a shell.
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>

#include "platform/TempFolder.h"
#include "platform/process/Process.h"

namespace {

TEST(ProcessCommandLine, QuotesWhatTheTokenizerWouldSplit) {
  struct Case {
    std::vector<const char*> args;
    const char* line;
  } cases[] = {
      {{"/opt/game/runner", "-game", "data.win"}, "/opt/game/runner -game data.win"},
      {{"runner", "-game", "/home/me/My Games/data.win"}, "runner -game \"/home/me/My Games/data.win\""},
      {{"runner", ""}, "runner \"\""},
      {{"runner", "tab\there"}, "runner \"tab\there\""},
      {{"runner", "say\"hi\""}, "runner sayhi"},
      {{"runner", "a \"b\" c"}, "runner \"a b c\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Process_CommandLine(int(c.args.size()), c.args.data()), c.line) << c.line;
}

TEST(ProcessExecutable, IsThisTestBinary) {
  std::string path = Process_ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path[0], '/');
  EXPECT_NE(path.find("runner_tests"), std::string::npos) << path;
}

TEST(ProcessEnvironment, SetEmptyAndUnset) {
  std::string value = "untouched";
  {
    testfiles::ScopedEnv unset("HM_TEST_VARIABLE", nullptr);
    EXPECT_FALSE(Process_GetEnvironment("HM_TEST_VARIABLE", &value));
    EXPECT_EQ(value, "untouched");
  }
  {
    testfiles::ScopedEnv empty("HM_TEST_VARIABLE", "");
    EXPECT_TRUE(Process_GetEnvironment("HM_TEST_VARIABLE", &value));
    EXPECT_EQ(value, "");
  }
  testfiles::ScopedEnv set("HM_TEST_VARIABLE", "some value");
  EXPECT_TRUE(Process_GetEnvironment("HM_TEST_VARIABLE", &value));
  EXPECT_EQ(value, "some value");
}

int SpawnAndWait(const char* path, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {}) {
  int pid = 0;
  int error = Process_Spawn(path, args, env, &pid);
  if (error) return -error;
  int code = -1;
  EXPECT_EQ(Process_Wait(pid, 10000, &code), 0);
  return code;
}

TEST(ProcessSpawn, ArgumentsArriveWhole) {
  // test(1) exits 0 only when it sees exactly three operands "a b", "=", "a b".
  EXPECT_EQ(SpawnAndWait("/usr/bin/test", {"test", "a b", "=", "a b"}), 0);
  EXPECT_EQ(SpawnAndWait("/usr/bin/test", {"test", "a b", "=", "a"}), 1);
  // No shell: its characters are plain text.
  EXPECT_EQ(SpawnAndWait("/usr/bin/test", {"test", "$HOME;", "=", "$HOME;"}), 0);
}

TEST(ProcessSpawn, ExtraEnvironmentOverridesTheInherited) {
  testfiles::ScopedEnv old("HM_SPAWN_VALUE", "old");
  const std::vector<std::string> check = {"awk", "BEGIN { exit ENVIRON[\"HM_SPAWN_VALUE\"] != \"new\" }"};
  EXPECT_EQ(SpawnAndWait("/usr/bin/awk", check), 1);
  EXPECT_EQ(SpawnAndWait("/usr/bin/awk", check, {"HM_SPAWN_VALUE=new"}), 0);
}

TEST(ProcessSpawn, FailuresAndTimeouts) {
  int pid = 0;
  EXPECT_EQ(Process_Spawn("/nonexistent/program", {"program"}, {}, &pid), ENOENT);
  EXPECT_EQ(Process_Spawn("/usr/bin/true", {}, {}, &pid), EINVAL);

  ASSERT_EQ(Process_Spawn("/usr/bin/sleep", {"sleep", "5"}, {}, &pid), 0);
  int code = 0;
  EXPECT_EQ(Process_Wait(pid, 30, &code), ETIMEDOUT);
  kill(pid, SIGKILL);
  EXPECT_EQ(Process_Wait(pid, 5000, &code), 0);
  EXPECT_EQ(code, 128 + SIGKILL);
}

} // namespace
