// The asynchronous request list and its pass. Contexts are linked and unlinked only
// under "HttpMutex"; only the main thread's pass unlinks and deletes them, so a
// context stays valid for its request thread until the thread has ended (the pass
// marks it complete only then).
#include "IO/AsyncRequest.h"

#include <cstdlib>
#include <cstring>

#include "Buffer/BufferTable.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "IO/HttpRequest.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace {

HTTP_REQ_CONTEXT* g_head = nullptr;
int32_t g_nextId = 0;

// The record of a posted event.
struct PostedEvent {
  int32_t map;
  int32_t kind;
  int32_t buffer; // deleted after the event; -1 for none
};

int32_t Async_EventProcess(HTTP_REQ_CONTEXT*, void* userData, int32_t* mapId) {
  auto* posted = static_cast<PostedEvent*>(userData);
  *mapId = posted->map;
  return posted->kind;
}

void Async_EventCleanup(HTTP_REQ_CONTEXT* context) {
  auto* posted = static_cast<PostedEvent*>(context->userData);
  if (posted->buffer >= 0) Buffer_Delete(posted->buffer);
  delete posted;
}

void Unlink(HTTP_REQ_CONTEXT* context) {
  for (HTTP_REQ_CONTEXT** link = &g_head; *link; link = &(*link)->next) {
    if (*link == context) {
      *link = context->next;
      context->next = nullptr;
      return;
    }
  }
}

// Fires one event with its map as async_load.
void Fire(AsyncDispatchFn dispatch, int32_t kind, int32_t map) {
  struct AsyncLoadScope {
    explicit AsyncLoadScope(int32_t map) { g_AsyncLoadMap = map; }
    ~AsyncLoadScope() { g_AsyncLoadMap = -1; }
  } scope(map);
  dispatch(kind);
}

// A complete context leaves the list: its event fires, then its map, its clean-up and
// the context itself go, even when a handler throws through the dispatch.
void Complete(HTTP_REQ_CONTEXT* context, AsyncDispatchFn dispatch) {
  struct Finish {
    HTTP_REQ_CONTEXT* context;
    int32_t map = -1;
    ~Finish() {
      if (map >= 0) DsMap_DestroyChecked(map, false);
      if (context->cleanUp) context->cleanUp(context);
      delete context;
    }
  } finish{context};
  Unlink(context);
  int32_t kind = context->process ? context->process(context, context->userData, &finish.map) : 0;
  if (kind >= kAsyncEventFirst) Fire(dispatch, kind, finish.map);
}

void Progress(HTTP_REQ_CONTEXT* context, AsyncDispatchFn dispatch) {
  int32_t map = DsMap_CreateFromPairs(5, "id", double(context->id), nullptr, "status", 1.0, nullptr, "url", 0.0,
                                      context->url ? context->url : "", "contentLength",
                                      double(context->contentLength.load()), nullptr, "sizeDownloaded",
                                      double(context->bytesReceived.load()), nullptr);
  struct DestroyMap {
    int32_t map;
    ~DestroyMap() { DsMap_DestroyChecked(map, false); }
  } destroy{map};
  Fire(dispatch, kAsyncEventHttp, map);
}

void Post(int32_t mapId, int32_t bufferId, int32_t eventKind) {
  auto* posted = new PostedEvent{mapId, eventKind, bufferId};
  auto* context = new HTTP_REQ_CONTEXT(nullptr, 0, Async_EventProcess, Async_EventCleanup, posted, true);
  // Written after the link: a pass running meanwhile sees it one frame later.
  context->status.store(kAsyncComplete);
}

} // namespace

CMutex* Http_Mutex() { return Mutex_Named("HttpMutex"); }

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, AsyncProcessFn process,
                                   AsyncCleanUpFn cleanUp, void* userData, bool appendAtEnd)
    : userData(userData), process(process), cleanUp(cleanUp) {
  CMutexLock lock(Http_Mutex());
  if (bufferSize > 0) {
    buffer = static_cast<uint8_t*>(MemoryManager::Alloc(uint64_t(bufferSize), __FILE__, __LINE__, false));
    if (buffer) {
      std::memset(buffer, 0xFF, size_t(bufferSize));
      this->bufferSize = bufferSize;
    }
  }
  this->url = MemoryManager_StrDup(url);
  id = g_nextId++;
  responseHeaders = DsMap_CreateFromPairs(0);
  HTTP_REQ_CONTEXT** link = &g_head;
  if (appendAtEnd)
    while (*link)
      link = &(*link)->next;
  next = *link;
  *link = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
  CMutexLock lock(Http_Mutex());
  if (buffer) MEM_FREE(buffer);
  if (url) MEM_FREE(url);
  // A script may have destroyed the map already.
  if (responseHeaders >= 0) DsMap_DestroyChecked(responseHeaders, true);
  responseHeaders = -1;
}

void Async_PostEvent(int32_t mapId, int32_t eventKind) { Post(mapId, -1, eventKind); }

void Async_PostEventWithBuffer(int32_t mapId, int32_t bufferId, int32_t eventKind) {
  Post(mapId, bufferId, eventKind);
}

void Async_ProcessEvents(AsyncDispatchFn dispatch) {
  HTTP_PollThreads();
  CMutexLock lock(Http_Mutex());
  HTTP_REQ_CONTEXT* context = g_head;
  while (context) {
    if (context->active && context->poll) context->poll(context);
    int32_t status = context->status.load();
    if (status == kAsyncComplete) {
      Complete(context, dispatch);
      context = g_head;
      continue;
    }
    if (status == kAsyncReceiving && context->process) Progress(context, dispatch);
    context = context->next;
  }
}

HTTP_REQ_CONTEXT* Async_ListHead() { return g_head; }

int32_t Async_RequestStatus(int32_t id) {
  CMutexLock lock(Http_Mutex());
  for (HTTP_REQ_CONTEXT* context = g_head; context; context = context->next)
    if (context->id == id) return context->status.load();
  return -1;
}

int32_t Async_NextId() {
  CMutexLock lock(Http_Mutex());
  return g_nextId;
}

void Async_ResetState() {
  HTTP_ResetState();
  CMutexLock lock(Http_Mutex());
  while (HTTP_REQ_CONTEXT* context = g_head) {
    g_head = context->next;
    if (context->cleanUp) context->cleanUp(context);
    delete context;
  }
  g_nextId = 0;
  g_AsyncLoadMap = -1;
}
