// Asynchronous requests: work that finishes outside the frame (HTTP transfers, posted
// events of other threads) travels to the game in one context on one global list.
// The frame's asynchronous pass (main thread) reports the progress of running
// transfers and, for each complete context, asks its process callback for an event
// kind and a ds_map, fires that event with the map as async_load, destroys the map,
// runs the clean-up callback and deletes the context. "HttpMutex" guards the list,
// context creation and destruction and the pass.
#pragma once

#include <atomic>
#include <cstdint>

struct HTTP_REQ_CONTEXT;

// Returns the event kind (60 and up fire an asynchronous event) and sets *mapId to
// the event's map (-1 for none).
using AsyncProcessFn = int32_t (*)(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapId);
using AsyncCleanUpFn = void (*)(HTTP_REQ_CONTEXT* context);
using AsyncPollFn = void (*)(HTTP_REQ_CONTEXT* context);

// Context statuses.
enum : int32_t {
  kAsyncMade = 1,
  kAsyncReceiving = 3,
  kAsyncSendingGet = 5, // a GET or a form POST
  kAsyncSendingPost = 6,
  kAsyncComplete = 7,
  kAsyncWaitingPost = 8,
  kAsyncWaitingGet = 9,
  kAsyncWaitingRequest = 10,
};

// Asynchronous event kinds (subtypes of the Other event).
constexpr int32_t kAsyncEventFirst = 60;
constexpr int32_t kAsyncEventHttp = 62;
constexpr int32_t kAsyncEventSaveLoad = 72;

// A request thread writes status, counts, flags and HTTP status while the main thread
// reads them for progress events, so those are atomic; buffer, size and error text
// belong to the thread until it has ended (status 7 is set only after that).
struct HTTP_REQ_CONTEXT {
  // Under "HttpMutex": a buffer of bufferSize bytes filled with 0xFF (none for 0), a
  // copy of url, the next id, a new response-headers map; linked at the head of the
  // list, or at its end with appendAtEnd.
  HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, AsyncProcessFn process, AsyncCleanUpFn cleanUp,
                   void* userData, bool appendAtEnd);
  // Under "HttpMutex": frees the buffer and the URL, destroys the headers map.
  virtual ~HTTP_REQ_CONTEXT();
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

  HTTP_REQ_CONTEXT* next = nullptr;
  uint8_t* buffer = nullptr;
  void* userData;
  char* url = nullptr;
  AsyncProcessFn process;
  AsyncCleanUpFn cleanUp;
  AsyncPollFn poll = nullptr;
  bool active = true;
  std::atomic<int32_t> status{kAsyncMade};
  int32_t id = 0;
  std::atomic<bool> done{false};        // the response body was read to its end
  std::atomic<int32_t> httpStatus{200}; // the server's code once read, 0 when unreadable
  int32_t responseHeaders = -1;         // ds_map id; -1 once destroyed
  int32_t bufferSize = 0;
  std::atomic<int32_t> bytesReceived{0};
  std::atomic<int32_t> contentLength{-1}; // -1 unknown
};

// The named mutex guarding the list (made on first use).
class CMutex;
CMutex* Http_Mutex();

// Queues an already complete event of the given kind carrying mapId (owned by the
// carrier from then on, destroyed after the event); it fires on a coming pass. Any
// thread.
void Async_PostEvent(int32_t mapId, int32_t eventKind);
// The same; the buffer with bufferId is deleted after the event.
void Async_PostEventWithBuffer(int32_t mapId, int32_t bufferId, int32_t eventKind);

// Fires one asynchronous event kind to the instances (the frame loop's dispatch).
using AsyncDispatchFn = void (*)(int32_t eventKind);
// The asynchronous pass: collects ended request threads, then walks the list from its
// head under "HttpMutex": poll callbacks; progress events (62) of contexts receiving;
// complete contexts fired, cleaned up and deleted, the walk starting again from the
// head after each. async_load names the event's map while dispatch runs.
void Async_ProcessEvents(AsyncDispatchFn dispatch);

// The first context of the list; the caller holds "HttpMutex".
HTTP_REQ_CONTEXT* Async_ListHead();

// The status of the context with this id, -1 when none is on the list.
int32_t Async_RequestStatus(int32_t id);
// The id the next context will get.
int32_t Async_NextId();

// Stops every request thread, runs each context's clean-up and deletes it; the id
// counter starts at 0 again.
void Async_ResetState();
