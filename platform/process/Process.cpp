// The process service on Linux: /proc for the executable and the thread list, nice
// values for priorities, posix_spawn for children.
#include "platform/process/Process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Nice values of the process levels. Windows' high class sits well above normal and
// its thread "highest" two steps above the class; the nice scale is mirrored.
constexpr int kNiceOf[] = {0, -5, -10};
constexpr int kThreadHighestStep = 2;
int g_processNice = 0;

int SetNice(int who, int nice) {
  if (nice < -20) nice = -20;
  return setpriority(PRIO_PROCESS, id_t(who), nice) == 0 ? 0 : errno;
}

} // namespace

std::string Process_ExecutablePath() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  return std::string(path, size_t(n));
}

std::string Process_CommandLine(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    if (!argv[i]) continue;
    std::string arg;
    bool quote = argv[i][0] == 0;
    for (const char* p = argv[i]; *p; ++p) {
      if (*p == '"') continue;
      if (static_cast<unsigned char>(*p) < '!') quote = true;
      arg += *p;
    }
    if (!line.empty()) line += ' ';
    line += quote ? "\"" + arg + "\"" : arg;
  }
  return line;
}

bool Process_GetEnvironment(const char* name, std::string* value) {
  const char* text = name ? std::getenv(name) : nullptr;
  if (!text) return false;
  *value = text;
  return true;
}

int Process_SetPriority(ProcessPriority priority) {
  int nice = kNiceOf[int(priority)];
  // Linux keeps a nice value per thread: set it on every thread that exists now;
  // threads started later take their creator's.
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return SetNice(0, nice);
  int result = 0;
  while (dirent* d = readdir(tasks)) {
    if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
    int error = SetNice(std::atoi(d->d_name), nice);
    if (error && error != ESRCH && !result) result = error;
  }
  closedir(tasks);
  if (!result) g_processNice = nice;
  return result;
}

int Process_SetThreadPriority(ThreadPriority priority) {
  int nice = g_processNice - (priority == ThreadPriority::Highest ? kThreadHighestStep : 0);
  return SetNice(0, nice); // 0: the calling thread
}

int Process_Spawn(const char* path, const std::vector<std::string>& args,
                  const std::vector<std::string>& extraEnvironment, int* pid) {
  if (!path || !path[0] || args.empty()) return EINVAL;
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  std::vector<char*> envp;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    size_t nameLength = eq ? size_t(eq - *e) : std::strlen(*e);
    bool overridden = false;
    for (const std::string& extra : extraEnvironment)
      if (extra.size() > nameLength && extra[nameLength] == '=' &&
          extra.compare(0, nameLength, *e, nameLength) == 0)
        overridden = true;
    if (!overridden) envp.push_back(*e);
  }
  for (const std::string& extra : extraEnvironment)
    envp.push_back(const_cast<char*>(extra.c_str()));
  envp.push_back(nullptr);

  pid_t child = 0;
  int error = posix_spawn(&child, path, nullptr, nullptr, argv.data(), envp.data());
  if (error) return error;
  *pid = int(child);
  return 0;
}

int Process_Wait(int pid, int timeoutMs, int* exitCode) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_t(pid), &status, timeoutMs < 0 ? 0 : WNOHANG);
    if (done < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (done == pid) {
      *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return 0;
    }
    if (std::chrono::steady_clock::now() >= deadline) return ETIMEDOUT;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
