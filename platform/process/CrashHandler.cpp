// The fatal-signal handler. The report path is prepared outside the crash (two
// buffers, the live one chosen by an atomic index) so the handler only reads it; the
// backtrace machinery is touched once at install so its first use in a handler does
// not load a library.
#include "platform/process/CrashHandler.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};
constexpr const char* kSignalNames[] = {"SIGSEGV", "SIGABRT", "SIGFPE", "SIGILL", "SIGBUS"};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);
constexpr size_t kPathSize = 4096;
constexpr int kMaxFrames = 64;

struct sigaction g_previous[kSignalCount];
std::atomic<CrashReporter> g_reporter{nullptr};
bool g_installed = false;

char g_id[40];              // the report's file name without ".txt"
char g_paths[2][kPathSize]; // "<folder>/<id>.txt" or ""
size_t g_folderLength[2];   // bytes of the folder part, its '/' included
std::atomic<int> g_livePath{0};
char g_folder[kPathSize]; // as last set, for rebuilding after a new id

alignas(16) char g_altStack[64 * 1024];
std::atomic<pid_t> g_reportingThread{0};

void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= size_t(n);
  }
}

void WriteTo(int fd, const char* text) { WriteAll(fd, text, strlen(text)); }

// Formats an unsigned value into the end of buf; returns the first digit.
char* FormatUnsigned(char* end, uint64_t value, unsigned base, int minDigits) {
  char* p = end;
  *--p = 0;
  int digits = 0;
  do {
    *--p = "0123456789abcdef"[value % base];
    value /= base;
    ++digits;
  } while (value != 0 || digits < minDigits);
  return p;
}

void MakeId() {
  // A version-4 UUID: 16 random bytes (the clock and the process id when the system
  // has no entropy to give), shaped 8-4-4-4-12.
  unsigned char bytes[16] = {};
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t a = uint64_t(now.tv_sec) * 1000000007u ^ uint64_t(now.tv_nsec), b = uint64_t(getpid());
    memcpy(bytes, &a, 8);
    memcpy(bytes + 8, &b, 8);
  }
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  bytes[8] = (bytes[8] & 0x3F) | 0x80;
  char* p = g_id;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
    *p++ = "0123456789abcdef"[bytes[i] >> 4];
    *p++ = "0123456789abcdef"[bytes[i] & 15];
  }
  *p = 0;
}

void BuildPath() {
  int next = 1 - g_livePath.load(std::memory_order_relaxed);
  char* path = g_paths[next];
  size_t folder = strlen(g_folder);
  path[0] = 0;
  g_folderLength[next] = 0;
  // Room for '/', the id and ".txt"; a folder that leaves none gives no file.
  if (folder > 0 && folder + 1 + strlen(g_id) + 5 <= kPathSize) {
    memcpy(path, g_folder, folder);
    if (path[folder - 1] != '/') path[folder++] = '/';
    g_folderLength[next] = folder;
    strcpy(path + folder, g_id);
    strcat(path, ".txt");
  }
  g_livePath.store(next, std::memory_order_release);
}

// Creates the report's folder level by level (mkdir is async-signal-safe).
void MakeFolders(const char* path, size_t folderLength) {
  char partial[kPathSize];
  memcpy(partial, path, folderLength);
  for (size_t i = 1; i < folderLength; ++i) {
    if (partial[i] != '/') continue;
    partial[i] = 0;
    mkdir(partial, 0755);
    partial[i] = '/';
  }
}

void Handler(int signal, siginfo_t* info, void*) {
  pid_t self = gettid();
  pid_t expected = 0;
  if (!g_reportingThread.compare_exchange_strong(expected, self)) {
    if (expected == self) {
      // The report itself crashed: end without it.
      WriteTo(STDERR_FILENO, "\nCrash while writing the crash report.\n");
      _exit(1);
    }
    // Another thread is reporting and will end the process.
    for (;;)
      pause();
  }

  CrashContext crash{};
  crash.signal = signal;
  crash.signalName = "signal";
  for (int i = 0; i < kSignalCount; ++i)
    if (kSignals[i] == signal) crash.signalName = kSignalNames[i];
  crash.address = info ? info->si_addr : nullptr;
  crash.fds[crash.fdCount++] = STDERR_FILENO;

  int live = g_livePath.load(std::memory_order_acquire);
  const char* path = g_paths[live];
  int file = -1;
  if (path[0]) {
    MakeFolders(path, g_folderLength[live]);
    file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
      char number[24];
      WriteTo(STDERR_FILENO, "CreateFile ");
      WriteTo(STDERR_FILENO, path);
      WriteTo(STDERR_FILENO, " failed. Error: ");
      WriteTo(STDERR_FILENO, FormatUnsigned(number + sizeof number, unsigned(errno), 10, 1));
      WriteTo(STDERR_FILENO, " \n");
    } else {
      crash.fds[crash.fdCount++] = file;
    }
  }

  if (CrashReporter reporter = g_reporter.load()) reporter(crash);
  if (file >= 0) {
    close(file);
    WriteTo(STDERR_FILENO, "Crash report filepath is ");
    WriteTo(STDERR_FILENO, path);
    WriteTo(STDERR_FILENO, ".\n");
  }
  _exit(1);
}

} // namespace

void Crash_Install(CrashReporter reporter) {
  g_reporter.store(reporter);
  if (g_installed) return;
  if (!g_id[0]) {
    MakeId();
    BuildPath();
  }
  // The first backtrace loads the unwinder; do it now rather than inside a handler.
  void* frames[4];
  backtrace(frames, 4);

  stack_t stack{};
  stack.ss_sp = g_altStack;
  stack.ss_size = sizeof g_altStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = Handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &action, &g_previous[i]);
  g_installed = true;
}

void Crash_Uninstall() {
  if (!g_installed) return;
  for (int i = 0; i < kSignalCount; ++i)
    sigaction(kSignals[i], &g_previous[i], nullptr);
  g_installed = false;
}

bool Crash_Installed() { return g_installed; }

void Crash_SetReportFolder(const char* folder) {
  size_t length = folder ? strlen(folder) : 0;
  if (length >= kPathSize) length = 0;
  memcpy(g_folder, folder ? folder : "", length);
  g_folder[length] = 0;
  if (!g_id[0]) MakeId();
  BuildPath();
}

const char* Crash_ReportPath() { return g_paths[g_livePath.load(std::memory_order_acquire)]; }

void Crash_Write(const CrashContext& crash, const char* text) {
  if (!text) text = "(null)";
  for (int i = 0; i < crash.fdCount; ++i)
    WriteTo(crash.fds[i], text);
}

void Crash_WriteNumber(const CrashContext& crash, int64_t value) {
  char buf[24];
  char* text = FormatUnsigned(buf + sizeof buf, value < 0 ? 0 - uint64_t(value) : uint64_t(value), 10, 1);
  if (value < 0) *--text = '-';
  Crash_Write(crash, text);
}

void Crash_WriteHex(const CrashContext& crash, uint64_t value, int digits) {
  char buf[24];
  Crash_Write(crash, FormatUnsigned(buf + sizeof buf, value, 16, digits > 16 ? 16 : digits));
}

void Crash_WriteBacktrace(const CrashContext& crash) {
  void* frames[kMaxFrames];
  int count = backtrace(frames, kMaxFrames);
  for (int i = 0; i < crash.fdCount; ++i)
    backtrace_symbols_fd(frames, count, crash.fds[i]);
}
