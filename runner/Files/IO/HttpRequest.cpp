// The request threads and their pool. A thread owns its context's buffer, size,
// header text and error text until it sets `finished`; the main thread then joins it
// and marks the context complete. Every request completes: a session, handle or
// thread that cannot be made still leaves a complete, not-done context behind.
#include "IO/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "platform/thread/OSThread.h"

namespace {

enum class HttpKind { Get, Post, Full };

constexpr int32_t kErrorTextSize = 512;
constexpr long kMaxRedirects = 30;

struct HTTP_REQ_CONTEXT_FULL : HTTP_REQ_CONTEXT {
  HTTP_REQ_CONTEXT_FULL(HttpKind kind, const char* url, AsyncProcessFn process, AsyncCleanUpFn cleanUp,
                        void* userData)
      : HTTP_REQ_CONTEXT(url, kHttpGetBufferSize, process, cleanUp, userData, false), kind(kind) {}
  ~HTTP_REQ_CONTEXT_FULL() override {
    if (body) MEM_FREE(body);
    if (method) MEM_FREE(method);
    if (headers) MEM_FREE(headers);
    if (errorText) MEM_FREE(errorText);
  }

  HttpKind kind;
  char* method = nullptr;  // full requests
  char* headers = nullptr; // full requests: the header text as given
  bool noCookies = false;
  char* body = nullptr; // kept apart from the buffer, which receives the response
  int32_t bodyLength = 0;
  int32_t timeoutMs = kHttpDefaultConnectTimeoutMs;
  char* errorText = nullptr;
  bool failHandle = false; // injected in tests
  std::atomic<bool> finished{false}; // the thread is done with the context
  std::atomic<bool> abort{false};    // the runtime is going away: stop the transfer

  // The thread's own.
  CURL* curl = nullptr;
  std::string rawHeaders; // the header lines of the latest response
  bool headersSeen = false;
  bool headersFinished = false;
  bool failed = false;
};

struct ThreadSlot {
  OSThread thread;
  HTTP_REQ_CONTEXT_FULL* context;
};

// Under "HttpMutex".
ThreadSlot g_slots[kHttpMaxThreads];
int32_t g_running = 0;
std::atomic<bool> g_logErrors{false};
HttpFaults g_faults;

void SetError(HTTP_REQ_CONTEXT_FULL* c, const char* label, const char* message) {
  if (!c->errorText) c->errorText = static_cast<char*>(MEM_ALLOC(kErrorTextSize));
  if (c->errorText) std::snprintf(c->errorText, kErrorTextSize, "%s: %s\n", label, message);
}

// The step of the transfer a libcurl error belongs to.
const char* ErrorLabel(CURLcode code) {
  switch (code) {
  case CURLE_URL_MALFORMAT:
    return "InternetCanonicalizeUrl";
  case CURLE_UNSUPPORTED_PROTOCOL:
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_CONNECT:
  case CURLE_OPERATION_TIMEDOUT:
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
    return "InternetConnect";
  case CURLE_SEND_ERROR:
  case CURLE_TOO_MANY_REDIRECTS:
    return "HttpSendRequest";
  default:
    return "InternetReadFile";
  }
}

// libcurl's global start, once for the run (it is never undone).
bool CurlReady() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result == CURLE_OK;
}

bool GrowBuffer(HTTP_REQ_CONTEXT_FULL* c, int64_t size) {
  void* grown = MemoryManager::ReAlloc(c->buffer, uint64_t(size), __FILE__, __LINE__, false);
  if (!grown) return false;
  c->buffer = static_cast<uint8_t*>(grown);
  c->bufferSize = int32_t(size);
  return true;
}

// Every "Name: value" line into the headers map (a repeated name keeps its first
// value); the status line and lines without ": " are skipped.
void ParseResponseHeaders(HTTP_REQ_CONTEXT_FULL* c) {
  DsMutexScope lock;
  CDS_Map* map = g_DsMapTable.At(c->responseHeaders);
  if (!map) {
    DebugConsole->Output("Unable to find ResponseHeaders map\n");
    return;
  }
  const std::string& text = c->rawHeaders;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t colon = line.find(": ");
    if (colon == std::string::npos || colon == 0) continue;
    map->AddKeyValue(line.substr(0, colon).c_str(), 0.0, line.c_str() + colon + 2);
  }
}

// The response's head has arrived: its status code, its headers, the announced length.
void FinishHeaders(HTTP_REQ_CONTEXT_FULL* c) {
  c->headersFinished = true;
  long code = 0;
  c->httpStatus.store(curl_easy_getinfo(c->curl, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK ? int32_t(code) : 0);
  ParseResponseHeaders(c);
  c->status.store(kAsyncReceiving);
  curl_off_t length = -1;
  if (curl_easy_getinfo(c->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) return;
  if (length > kHttpMaxContentLength) {
    c->failed = true;
    SetError(c, "InternetReadFile", "the response is larger than the largest allowed");
    return;
  }
  c->contentLength.store(int32_t(length));
  if (length >= c->bufferSize && !GrowBuffer(c, length + 1)) {
    c->failed = true;
    SetError(c, "InternetReadFile", "out of memory for the response");
  }
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<HTTP_REQ_CONTEXT_FULL*>(user);
  size_t n = size * count;
  // A new status line starts the head of the next response (a redirect's target).
  if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
    c->rawHeaders.clear();
    c->headersSeen = true;
  }
  c->rawHeaders.append(data, n);
  return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* c = static_cast<HTTP_REQ_CONTEXT_FULL*>(user);
  size_t n = size * count;
  if (c->abort.load()) return 0;
  if (!c->headersFinished) FinishHeaders(c);
  if (c->failed) return 0;
  int64_t received = c->bytesReceived.load();
  int64_t needed = received + int64_t(n);
  if (needed > kHttpMaxContentLength) {
    c->failed = true;
    SetError(c, "InternetReadFile", "the response is larger than the largest allowed");
    return 0;
  }
  if (needed > c->bufferSize) {
    int64_t grown = std::max<int64_t>(c->bufferSize, 2);
    while (grown < needed)
      grown = grown * 3 / 2;
    if (!GrowBuffer(c, std::min<int64_t>(grown, kHttpMaxContentLength + 1))) {
      c->failed = true;
      SetError(c, "InternetReadFile", "out of memory for the response");
      return 0;
    }
  }
  std::memcpy(c->buffer + received, data, n);
  c->bytesReceived.store(int32_t(needed));
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<HTTP_REQ_CONTEXT_FULL*>(user)->abort.load() ? 1 : 0;
}

// The method, body and header lines of the request.
curl_slist* SetRequest(HTTP_REQ_CONTEXT_FULL* c) {
  curl_slist* lines = curl_slist_append(nullptr, "Expect:");
  bool get = c->kind == HttpKind::Get || (c->kind == HttpKind::Full && std::strcmp(c->method, "GET") == 0);
  if (get) {
    // No accept types asked for.
    lines = curl_slist_append(lines, "Accept:");
    curl_easy_setopt(c->curl, CURLOPT_HTTPGET, 1L);
    c->status.store(kAsyncSendingGet);
  } else if (c->kind == HttpKind::Post) {
    lines = curl_slist_append(lines, "Content-Type: application/x-www-form-urlencoded");
    c->status.store(kAsyncSendingGet);
  } else if (std::strcmp(c->method, "POST") == 0) {
    c->status.store(kAsyncSendingPost);
  } else if (std::strcmp(c->method, "HEAD") == 0) {
    curl_easy_setopt(c->curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(c->curl, CURLOPT_CUSTOMREQUEST, c->method);
  }
  if (!get && (c->body || c->kind != HttpKind::Full || std::strcmp(c->method, "POST") == 0)) {
    curl_easy_setopt(c->curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(c->bodyLength));
    curl_easy_setopt(c->curl, CURLOPT_POSTFIELDS, c->body ? c->body : "");
  }
  if (c->headers) {
    const char* text = c->headers;
    while (*text) {
      size_t n = std::strcspn(text, "\r\n");
      if (n > 0) lines = curl_slist_append(lines, std::string(text, n).c_str());
      text += n;
      text += std::strspn(text, "\r\n");
    }
  }
  return lines;
}

void RunTransfer(HTTP_REQ_CONTEXT_FULL* c) {
  std::string url = HTTP_CrackUrl(c->url);
  if (url.empty()) {
    SetError(c, "InternetCanonicalizeUrl", "the URL cannot be understood");
    return;
  }
  c->curl = c->failHandle ? nullptr : curl_easy_init();
  if (!c->curl) {
    SetError(c, "HttpOpenRequest", "no request handle could be made");
    return;
  }
  char errorBuffer[CURL_ERROR_SIZE] = "";
  CURL* curl = c->curl;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "Hearthmill HTTP");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(c->timeoutMs));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kHttpMaxContentLength));
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, long(kHttpReadChunk));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, c);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, c);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, c);
  curl_slist* lines = SetRequest(c);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, lines);
  CURLcode result = curl_easy_perform(curl);
  if (c->headersSeen && !c->headersFinished) FinishHeaders(c);
  if (result == CURLE_OK && !c->failed)
    c->done.store(true);
  else if (!c->errorText)
    SetError(c, ErrorLabel(result), errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
  curl_slist_free_all(lines);
  curl_easy_cleanup(curl);
  c->curl = nullptr;
}

void RequestThread(void* argument) {
  auto* c = static_cast<HTTP_REQ_CONTEXT_FULL*>(argument);
  RunTransfer(c);
  c->finished.store(true, std::memory_order_release);
}

int32_t WaitingStatus(HttpKind kind) {
  switch (kind) {
  case HttpKind::Get:
    return kAsyncWaitingGet;
  case HttpKind::Post:
    return kAsyncWaitingPost;
  case HttpKind::Full:
    break;
  }
  return kAsyncWaitingRequest;
}

bool IsWaiting(int32_t status) {
  return status == kAsyncWaitingGet || status == kAsyncWaitingPost || status == kAsyncWaitingRequest;
}

// Under "HttpMutex", with a free slot. A thread that cannot be made completes the
// request at once, not done.
void StartThread(HTTP_REQ_CONTEXT_FULL* c) {
  c->status.store(kAsyncMade);
  ThreadSlot& slot = g_slots[g_running];
  int32_t error = g_faults.thread ? EAGAIN : OSThread_Create(&slot.thread, RequestThread, c, "HTTP Thread", -1);
  if (error != 0) {
    DebugConsole->Output("Create Http Thread: %s\n", std::strerror(error));
    SetError(c, "Create Http Thread", std::strerror(error));
    c->status.store(kAsyncComplete);
    return;
  }
  slot.context = c;
  ++g_running;
}

// The request starts now, or waits for a thread while 8 run.
int32_t Start(HTTP_REQ_CONTEXT_FULL* c, int32_t timeoutMs) {
  c->timeoutMs = timeoutMs;
  int32_t id = c->id;
  CMutexLock lock(Http_Mutex());
  c->failHandle = g_faults.handle;
  if (!CurlReady() || g_faults.session) {
    DebugConsole->Output("InternetOpen: the HTTP session could not be started\n");
    SetError(c, "InternetOpen", "the HTTP session could not be started");
    c->status.store(kAsyncComplete);
  } else if (g_running < kHttpMaxThreads) {
    StartThread(c);
  } else {
    c->status.store(WaitingStatus(c->kind));
  }
  return id;
}

char* CopyBytes(const void* bytes, int32_t length) {
  char* copy = static_cast<char*>(MEM_ALLOC(uint64_t(length) + 1));
  if (copy && length > 0) std::memcpy(copy, bytes, size_t(length));
  return copy;
}

} // namespace

int32_t HTTP_Get(const char* url, AsyncProcessFn process, AsyncCleanUpFn cleanUp, void* userData,
                 int32_t timeoutMs) {
  return Start(new HTTP_REQ_CONTEXT_FULL(HttpKind::Get, url, process, cleanUp, userData), timeoutMs);
}

int32_t HTTP_Post(const char* url, const char* body, AsyncProcessFn process, AsyncCleanUpFn cleanUp,
                  void* userData, int32_t timeoutMs) {
  auto* c = new HTTP_REQ_CONTEXT_FULL(HttpKind::Post, url, process, cleanUp, userData);
  c->bodyLength = body ? int32_t(std::strlen(body)) : 0;
  c->body = CopyBytes(body, c->bodyLength);
  return Start(c, timeoutMs);
}

int32_t HTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                     AsyncProcessFn process, AsyncCleanUpFn cleanUp, void* userData, int32_t timeoutMs,
                     int32_t bodyLength, bool noCookies) {
  auto* c = new HTTP_REQ_CONTEXT_FULL(HttpKind::Full, url, process, cleanUp, userData);
  c->method = MemoryManager_StrDup(method ? method : "GET");
  c->headers = MemoryManager_StrDup(headers);
  c->noCookies = noCookies;
  if (body) {
    c->bodyLength = bodyLength >= 0 ? bodyLength : int32_t(std::strlen(static_cast<const char*>(body)));
    c->body = CopyBytes(body, c->bodyLength);
  }
  return Start(c, timeoutMs);
}

void HTTP_PollThreads() {
  CMutexLock lock(Http_Mutex());
  for (int32_t i = 0; i < g_running;) {
    HTTP_REQ_CONTEXT_FULL* c = g_slots[i].context;
    if (!c->finished.load(std::memory_order_acquire)) {
      ++i;
      continue;
    }
    OSThread_Join(&g_slots[i].thread);
    if (c->errorText && g_logErrors.load()) DebugConsole->Output("HttpError:%s\n", c->errorText);
    c->status.store(kAsyncComplete);
    g_slots[i] = g_slots[--g_running];
  }
  // The list holds the newest requests first: the last waiting one waited longest.
  while (g_running < kHttpMaxThreads) {
    HTTP_REQ_CONTEXT* longest = nullptr;
    for (HTTP_REQ_CONTEXT* c = Async_ListHead(); c; c = c->next)
      if (IsWaiting(c->status.load())) longest = c;
    if (!longest) break;
    StartThread(static_cast<HTTP_REQ_CONTEXT_FULL*>(longest));
  }
}

void HTTP_SetErrorLogging(bool on) { g_logErrors.store(on); }

int32_t HTTP_RunningThreads() {
  CMutexLock lock(Http_Mutex());
  return g_running;
}

std::string HTTP_CrackUrl(const char* url) {
  if (!url || !CurlReady()) return {};
  CURLU* parts = curl_url();
  if (!parts) return {};
  std::string result;
  if (curl_url_set(parts, CURLUPART_URL, url, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* scheme = nullptr;
    char* port = nullptr;
    curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(parts, CURLUPART_PORT, &port, 0);
    // Port 443 always speaks TLS, whatever the scheme says.
    if (scheme && port && std::strcmp(port, "443") == 0 && std::strcmp(scheme, "http") == 0)
      curl_url_set(parts, CURLUPART_SCHEME, "https", 0);
    char* full = nullptr;
    if (curl_url_get(parts, CURLUPART_URL, &full, 0) == CURLUE_OK) result = full;
    curl_free(full);
    curl_free(scheme);
    curl_free(port);
  }
  curl_url_cleanup(parts);
  return result;
}

void HTTP_SetFaultsForTesting(const HttpFaults& faults) {
  CMutexLock lock(Http_Mutex());
  g_faults = faults;
}

void HTTP_ResetState() {
  CMutexLock lock(Http_Mutex());
  for (int32_t i = 0; i < g_running; ++i)
    g_slots[i].context->abort.store(true);
  // The threads never take "HttpMutex", so they can end while it is held.
  for (int32_t i = 0; i < g_running; ++i)
    OSThread_Join(&g_slots[i].thread);
  g_running = 0;
  g_faults = HttpFaults{};
  g_logErrors.store(false);
}
