// HTTP requests on libcurl: each transfer runs on a thread of its own (at most 8 at
// once; the rest wait in the request list) and completes its asynchronous context
// when the thread ends. Only http and https are spoken, redirects included;
// redirects are followed and server certificates checked. A response larger than
// the content-length cap is refused and completes not done.
#pragma once

#include <cstdint>
#include <string>

#include "IO/AsyncRequest.h"

constexpr int32_t kHttpMaxThreads = 8;
constexpr int32_t kHttpGetBufferSize = 0x20000;
constexpr int32_t kHttpReadChunk = 0x8000;
// The most a response body may hold (announced or received).
constexpr int64_t kHttpMaxContentLength = 0x10000000;
constexpr int32_t kHttpDefaultConnectTimeoutMs = 60000;

// A GET; the id of its context.
int32_t HTTP_Get(const char* url, AsyncProcessFn process, AsyncCleanUpFn cleanUp, void* userData,
                 int32_t timeoutMs);
// A form POST of the text body.
int32_t HTTP_Post(const char* url, const char* body, AsyncProcessFn process, AsyncCleanUpFn cleanUp,
                  void* userData, int32_t timeoutMs);
// A request with its own method and header text (lines of Name: value). The body is
// bodyLength bytes, or a text up to its zero when bodyLength is negative, or nothing
// when body is null.
int32_t HTTP_Request(const char* url, const char* method, const char* headers, const void* body,
                     AsyncProcessFn process, AsyncCleanUpFn cleanUp, void* userData, int32_t timeoutMs,
                     int32_t bodyLength, bool noCookies);

// Main thread, at the start of each asynchronous pass: each ended request thread's
// context becomes complete (its error text logged as "HttpError:%s\n" when logging
// is on), and waiting requests start, the longest waiting first, while fewer than 8
// threads run.
void HTTP_PollThreads();
// Logging of request errors (the http_* built-ins turn it on).
void HTTP_SetErrorLogging(bool on);
// Request threads running now.
int32_t HTTP_RunningThreads();

// The URL a request goes to: a URL with the http scheme and port 443 is spoken with
// https. Empty when the URL cannot be understood.
std::string HTTP_CrackUrl(const char* url);

// Failures to inject in tests: the session (libcurl) cannot be started, a request
// thread cannot be made, a request handle cannot be made.
struct HttpFaults {
  bool session = false;
  bool thread = false;
  bool handle = false;
};
void HTTP_SetFaultsForTesting(const HttpFaults& faults);

// Asks every running transfer to stop, waits for the threads, no faults, logging off.
void HTTP_ResetState();
