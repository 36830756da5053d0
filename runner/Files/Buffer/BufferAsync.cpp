// Asynchronous buffer saves and loads and their one group. Everything here runs on the
// main thread: requests come from scripts or from completions (which the asynchronous
// pass runs), and the pass performs and completes them under "HttpMutex". Entries of a
// group wait in the group's lists until its end; a request made outside the group
// never touches those lists.
#include "Buffer/BufferAsync.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Buffer/BufferTable.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsMap.h"
#include "Debug/Console.h"
#include "IO/FilePlaces.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace {

struct BufferAsyncGroup {
  bool open = false;
  std::string name;
  BufferAsyncEntry* saves = nullptr;
  BufferAsyncEntry* loads = nullptr;
};

BufferAsyncGroup g_group;
// The platform save layer's options, kept by name (unused on this platform).
std::map<std::string, std::string> g_optionTexts;
std::map<std::string, int64_t> g_optionNumbers;

void FreeEntries(BufferAsyncEntry* entry) {
  while (entry) {
    BufferAsyncEntry* next = entry->next;
    delete entry;
    entry = next;
  }
}

// A load's hold dropped, with the lines the runner writes for an index that names no
// buffer.
void DropLoadUse(int32_t index) {
  if (index < 0 || index >= Buffer_TableLength())
    DebugConsole->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
  else if (!Buffer_DropUse(index))
    DebugConsole->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", index);
}

// One step of a buffer's hold count under the buffer lock; false when no buffer.
bool StepUse(int32_t index, int32_t step) {
  CMutexLock lock(Buffer_AllocMutex());
  IBuffer* buffer = Buffer_Get(index);
  if (!buffer) return false;
  buffer->m_useCount += step;
  if (buffer->m_useCount < 0) DebugConsole->Output("Decrementing buffer ref count to less than zero\n");
  return true;
}

void ReleaseEntries(BufferAsyncEntry* entry) {
  for (; entry; entry = entry->next)
    DropLoadUse(entry->buffer);
}

// A name that is neither absolute nor a drive path (and long enough to tell).
bool IsRelative(const std::string& name) {
  if (name.size() < 3) return false;
  if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && (name[2] == '\\' || name[2] == '/'))
    return false;
  if (name[0] == '\\' || name[0] == '/') return false;
  return name.compare(0, 4, "\\\\?\\") != 0;
}

void BufferAsync_Process(HTTP_REQ_CONTEXT* context) {
  auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  if (r->status.load() == kAsyncComplete) return;
  if (r->isSave) {
    std::string folder = r->noFolder ? "" : File_SaveAreaPath(r->groupName.c_str());
    for (BufferAsyncEntry* e = r->entries; e; e = e->next) {
      std::string path = IsRelative(e->name) && !folder.empty() ? folder + "/" + e->name : e->name;
      if (!File_SaveToSaveArea(path.c_str(), e->bytes.data(), int64_t(e->bytes.size()))) r->saveLoadStatus = 0;
    }
  } else {
    for (BufferAsyncEntry* e = r->entries; e; e = e->next) {
      std::string first = IsRelative(e->name) && !r->noFolder ? r->groupName + "/" + e->name : e->name;
      int32_t length = 0;
      uint8_t* data = nullptr;
      for (const std::string& name : {first, e->name}) {
        if (File_ExistsInSaveArea(name.c_str()))
          data = File_LoadFromSaveArea(name.c_str(), &length);
        else if (File_ExistsInBundle(name.c_str()))
          data = File_LoadFromBundle(name.c_str(), &length);
        if (data) break;
      }
      if (!data) {
        r->saveLoadStatus = 0;
        continue;
      }
      if (IBuffer* buffer = Buffer_Get(e->buffer))
        IBuffer_CopyMemory(buffer, data, length, 0, e->size, e->offset, true, false, false);
      MemoryManager::Free(data);
    }
  }
  r->status.store(kAsyncComplete);
}

// The request made and put on the asynchronous list; its id, or -1 when a load group
// mixes files of the bundle and the save area (its references then dropped).
int32_t Submit(bool isSave, BufferAsyncEntry* entries, const char* groupName, bool grouped,
               AsyncProcessFn completion, void* fileContext) {
  if (!isSave) {
    int32_t count = 0, inBundle = 0;
    for (BufferAsyncEntry* e = entries; e; e = e->next)
      ++count;
    if (count > 1) {
      for (BufferAsyncEntry* e = entries; e; e = e->next) {
        DebugConsole->Output("LOAD: checking file %s\n", e->name.c_str());
        if (File_ExistsInBundle(e->name.c_str())) inBundle = 1;
      }
    }
    DebugConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", count, inBundle);
    if (inBundle) {
      ReleaseEntries(entries);
      FreeEntries(entries);
      Error_Report("Do not mix buffer loads from bundle and savedata in one group.");
      return -1;
    }
  }
  auto* r = new ASYNC_SAVE_LOAD_REQ_CONTEXT(entries, groupName, isSave, grouped, completion, fileContext);
  return r->id;
}

// The entry of a request, or null (reported) for a buffer index naming no buffer.
BufferAsyncEntry* MakeEntry(int32_t index, const char* name, void* userData) {
  if (!Buffer_Get(index)) {
    Error_Report("Illegal Buffer Index %d", index);
    return nullptr;
  }
  auto* e = new BufferAsyncEntry;
  e->buffer = index;
  e->name = name ? name : "";
  e->userData = userData;
  return e;
}

template <size_t N> bool IsOneOf(const std::string& name, const char* const (&names)[N]) {
  return std::any_of(std::begin(names), std::end(names), [&](const char* known) { return name == known; });
}

bool MixingReported(const BufferAsyncEntry* other) {
  if (!other) return false;
  Error_Report("mixing async save and loads in the same group");
  return true;
}

int32_t Queue(bool isSave, BufferAsyncEntry* e, AsyncProcessFn completion, void* fileContext, bool groupable,
              const char* groupName) {
  if (groupable && g_group.open) {
    BufferAsyncEntry*& list = isSave ? g_group.saves : g_group.loads;
    e->next = list;
    list = e;
    return -1;
  }
  return Submit(isSave, e, groupName ? groupName : "default", false, completion, fileContext);
}

} // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(BufferAsyncEntry* entries, const char* groupName,
                                                         bool isSave, bool grouped, AsyncProcessFn completion,
                                                         void* fileContext)
    : HTTP_REQ_CONTEXT(nullptr, 0, completion ? completion : BufferAsync_Complete, nullptr, nullptr, true),
      entries(entries), groupName(groupName ? groupName : ""), isSave(isSave), grouped(grouped),
      noFolder(this->groupName.empty()), fileContext(fileContext) {
  poll = BufferAsync_Process;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() { FreeEntries(entries); }

namespace {

// A save takes its range of the used part now; a load holds its buffer from now on.
int32_t Request(bool isSave, int32_t buffer, const char* name, int32_t offset, int32_t size,
                AsyncProcessFn completion, void* userData, void* fileContext, bool groupable,
                const char* groupName) {
  if (groupable && MixingReported(isSave ? g_group.loads : g_group.saves)) return -1;
  BufferAsyncEntry* e = MakeEntry(buffer, name, userData);
  if (!e) return -1;
  if (isSave) {
    IBuffer* b = Buffer_Get(buffer);
    int32_t used = b->UsedSize();
    offset = std::clamp(offset, 0, used);
    if (size < 0 || size > used - offset) size = used - offset;
    e->bytes.assign(b->Data() + offset, b->Data() + offset + size);
  } else {
    Buffer_HoldUse(buffer);
  }
  e->size = size;
  e->offset = offset;
  return Queue(isSave, e, completion, fileContext, groupable, groupName);
}

} // namespace

int32_t BufferAsync_SaveRequest(int32_t buffer, const char* name, int32_t offset, int32_t size,
                                AsyncProcessFn completion, void* userData, void* fileContext, bool groupable,
                                const char* groupName) {
  return Request(true, buffer, name, offset, size, completion, userData, fileContext, groupable, groupName);
}

int32_t BufferAsync_LoadRequest(int32_t buffer, const char* name, int32_t offset, int32_t size,
                                AsyncProcessFn completion, void* userData, void* fileContext, bool groupable,
                                const char* groupName) {
  return Request(false, buffer, name, offset, size, completion, userData, fileContext, groupable, groupName);
}

bool BufferAsync_GroupOpen() { return g_group.open; }

void BufferAsync_GroupBegin(const char* name) {
  if (g_group.open) {
    Error_Report("only one buffer group at a time");
    return;
  }
  if (name && std::strpbrk(name, " \t\r\n\\/")) {
    Error_Report("Group name should not contain whitespace or slash characters.");
    return;
  }
  g_group.open = true;
  g_group.name = name ? name : "";
}

int32_t BufferAsync_GroupEnd() {
  if (!g_group.open) {
    Error_Report("no matching buffer_group_begin");
    return -1;
  }
  if (!g_group.loads && !g_group.saves) {
    Error_Report("no content in group to save");
    return -1;
  }
  // The group closes before the request is made, so a refused request leaves neither
  // an open group nor entries behind.
  bool isSave = !g_group.loads;
  BufferAsyncEntry* entries = isSave ? g_group.saves : g_group.loads;
  g_group.saves = g_group.loads = nullptr;
  std::string name = std::move(g_group.name);
  g_group = BufferAsyncGroup{};
  g_optionNumbers["accountindex"] = -1;
  return Submit(isSave, entries, name.c_str(), true, nullptr, nullptr);
}

double BufferAsync_GroupOption(const char* option, const RValue& value) {
  std::string name = option ? option : "";
  static const char* const kTexts[] = {"subtitle",    "slottitle",       "ps4_titleid",
                                       "ps4_fingerprint", "ps5_titleid", "ps5_fingerprint"};
  if (IsOneOf(name, kTexts)) {
    RValue copy = value;
    g_optionTexts[name] = Value_CStringOrEmpty(&copy);
    return 1.0;
  }
  if (name == "showdialog") {
    g_optionNumbers[name] = Value_GetBool(&value) ? 1 : 0;
    return 1.0;
  }
  if (name == "temprloc") {
    // Scripts may only name folders the runner already lets them write: one inside
    // the save area or the run's temporary folder.
    RValue copy = value;
    std::string path = Value_CStringOrEmpty(&copy);
    std::string resolved = File_SaveAreaPath(path.c_str());
    const char* temp = TempDirectory_Get();
    bool inSave = !resolved.empty() && Directory_Exists(resolved.c_str()) &&
                  (resolved + "/").starts_with(File_SaveAreaRoot()) && !File_SaveAreaRoot().empty();
    char real[PATH_MAX];
    bool inTemp = temp && !path.empty() && realpath(path.c_str(), real) && Directory_Exists(real) &&
                  (std::string(real) + "/").starts_with(temp);
    if (inSave || inTemp) {
      PathList_Add(PathListKind::Save, inSave ? resolved.c_str() : real, true);
    } else {
      Error_Report("temprloc must name a folder inside the save area or the temporary folder: %s", path.c_str());
    }
    return 0.0;
  }
  static const char* const kNumbers[] = {"savepadindex", "saveslotsize", "vita_outofspace_msg", "accountindex",
                                         "ps_create_backup", "ps5_nospace_dialog", "ps5_retrysavewhennospace"};
  if (IsOneOf(name, kNumbers)) {
    int64_t number = Value_GetInt64(&value);
    g_optionNumbers[name] = name.starts_with("ps5_") ? (number != 0) : number;
    return 0.0;
  }
  DebugConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", name.c_str());
  return 0.0;
}

void BufferAsync_ReleaseLoads(ASYNC_SAVE_LOAD_REQ_CONTEXT* r) {
  if (r->isSave || r->loadsReleased) return;
  r->loadsReleased = true;
  ReleaseEntries(r->entries);
}

int32_t BufferAsync_Complete(HTTP_REQ_CONTEXT* context, void*, int32_t* mapId) {
  auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(context);
  BufferAsync_ReleaseLoads(r);
  *mapId = DsMap_CreateFromPairs(3, "id", double(r->id), nullptr, "status", double(r->saveLoadStatus), nullptr,
                                 "error", double(r->error), nullptr);
  return kAsyncEventSaveLoad;
}

bool Buffer_HoldUse(int32_t index) { return StepUse(index, 1); }

bool Buffer_DropUse(int32_t index) { return StepUse(index, -1); }

void BufferAsync_ResetState() {
  FreeEntries(g_group.saves);
  FreeEntries(g_group.loads);
  g_group = BufferAsyncGroup{};
  g_optionTexts.clear();
  g_optionNumbers.clear();
}
