// Buffers saved to and loaded from files in the background: a request (one or more
// files) is a context on the asynchronous request list, performed by the list's poll
// on the main thread and completed there as the save/load event (72). Requests may be
// grouped under a name, which becomes their folder in the save area. A load holds one
// asynchronous-use reference on each buffer it fills until it completes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Code/RValue.h"
#include "IO/AsyncRequest.h"

// One file of a request.
struct BufferAsyncEntry {
  BufferAsyncEntry* next = nullptr;
  int32_t buffer = -1;
  std::string name;           // as the script gave it
  std::vector<uint8_t> bytes; // saves: the range, copied when the request was made
  int32_t size = -1;          // loads: the bytes to copy (-1 all)
  int32_t offset = 0;         // saves: where the bytes came from; loads: where they go
  void* userData = nullptr;
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  ASYNC_SAVE_LOAD_REQ_CONTEXT(BufferAsyncEntry* entries, const char* groupName, bool isSave, bool grouped,
                              AsyncProcessFn completion, void* fileContext);
  ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

  BufferAsyncEntry* entries;
  std::string groupName;
  bool isSave;
  int32_t saveLoadStatus = 1; // 0 once an entry failed
  int32_t error = 0;
  bool grouped;
  bool noFolder;
  void* fileContext;
  bool loadsReleased = false;
};

// A save of the buffer's used range [offset, offset + size) (size < 0: to the end),
// copied now. Groupable requests join the open group (-1); others are made at once
// under groupName ("default" when null). completion null is BufferAsync_Complete.
// The request id, or -1 (with a report for a bad buffer or a mixed group).
int32_t BufferAsync_SaveRequest(int32_t buffer, const char* name, int32_t offset, int32_t size,
                                AsyncProcessFn completion, void* userData, void* fileContext, bool groupable,
                                const char* groupName);
// A load of the file into the buffer at offset (size bytes, -1 all).
int32_t BufferAsync_LoadRequest(int32_t buffer, const char* name, int32_t offset, int32_t size,
                                AsyncProcessFn completion, void* userData, void* fileContext, bool groupable,
                                const char* groupName);
bool BufferAsync_GroupOpen();
void BufferAsync_GroupBegin(const char* name);
// The group's request id, or -1.
int32_t BufferAsync_GroupEnd();
double BufferAsync_GroupOption(const char* option, const RValue& value);

// The standard completion: the loads' references dropped, {"id", "status", "error"}.
int32_t BufferAsync_Complete(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapId);
// Drops the reference each load entry holds on its buffer (once per request);
// completions of their own call it.
void BufferAsync_ReleaseLoads(ASYNC_SAVE_LOAD_REQ_CONTEXT* request);

// Asynchronous-use holds on a buffer by index (under the buffer lock): a held buffer
// cannot be deleted by scripts. Drop reports a count below 0 on the debug console;
// both are true when the buffer exists.
bool Buffer_HoldUse(int32_t index);
bool Buffer_DropUse(int32_t index);

// No group, nothing pending, the options forgotten.
void BufferAsync_ResetState();
