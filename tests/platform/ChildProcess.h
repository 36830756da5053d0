// Runs a test body in a forked child, bounded by a timeout, with the child's standard
// error captured to a file: for code that ends the process (crash handlers).
#pragma once

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/TempFolder.h"

namespace testfiles {

struct ChildResult {
  bool finished = false; // false: killed at the timeout
  int exitCode = -1;     // 128 + signal when a signal ended it
  std::string stderrText;
};

// A real segmentation fault: a write to a page that allows no access. (A write through
// null is undefined behaviour that sanitizer builds stop before it faults.)
inline void WriteToInaccessiblePage() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

template <typename Body> ChildResult RunInChild(Body body, int timeoutMs = 10000) {
  ChildResult result;
  TempFolder folder;
  std::string errPath = folder / "stderr.txt";
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, STDERR_FILENO);
    body();
    _exit(0);
  }
  if (pid < 0) return result;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.finished = true;
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.stderrText = ReadFile(errPath);
  return result;
}

} // namespace testfiles
