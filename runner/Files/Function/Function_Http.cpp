// The http_* built-ins and their completion functions. A request's id is the id of the
// context the HTTP layer made for it (another thread may make contexts meanwhile, so
// the id is never guessed in advance). The buffer that receives a response carries one
// asynchronous-use reference until the completion has copied into it.
#include "Function/Function_Http.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Base/RunnerSettings.h"
#include "Buffer/BufferAsync.h"
#include "Buffer/BufferTable.h"
#include "Code/Arguments.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "DataStructures/DsMap.h"
#include "DataStructures/DsTables.h"
#include "Debug/Console.h"
#include "IO/FilePlaces.h"
#include "IO/HttpRequest.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kMaxConnectTimeoutMs = 600000;

int32_t g_connectTimeoutMs = kHttpDefaultConnectTimeoutMs;

// The steps every request-starting built-in takes first; false when the url may not
// be requested (no event follows).
bool MayRequest(const char* builtin, const char* url) {
  if (g_RunnerSettings.wallpaper) {
    Error_Report("Error :: %s invalid in a Live Wallpaper\n", builtin);
    return false;
  }
  HTTP_SetErrorLogging(true);
  return url && (std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0);
}

// An HTTP method is a token (letters, digits and !#$%&'*+-.^_`|~).
bool IsToken(const char* text) {
  if (!text || !*text) return false;
  for (const char* p = text; *p; ++p)
    if (!std::isalnum(static_cast<unsigned char>(*p)) && !std::strchr("!#$%&'*+-.^_`|~", *p)) return false;
  return true;
}

// Text that may stand in a header line: no CR, no LF and no NUL inside its length.
bool IsHeaderText(const RValue& v, const char* text) {
  size_t length = v.Kind() == VALUE_STRING && v.str ? size_t(v.str->Length()) : std::strlen(text);
  return std::strlen(text) == length && !std::strpbrk(text, "\r\n");
}

// The map of a finished request, with the entries every completion shares first.
int32_t CompletionMap(HTTP_REQ_CONTEXT* c, const char* result, double resultNumber, bool ok, bool sizes) {
  const char* url = c->url ? c->url : "";
  int32_t map = DsMap_CreateFromPairs(6, "id", double(c->id), nullptr, "url", 0.0, url, "result", resultNumber,
                                      result, "http_status", double(c->httpStatus.load()), nullptr,
                                      "response_headers", double(c->responseHeaders), nullptr, "status",
                                      ok ? 0.0 : -1.0, nullptr);
  if (sizes) {
    double received = double(c->bytesReceived.load());
    DsMutexScope lock;
    if (CDS_Map* m = g_DsMapTable.At(map)) {
      m->AddKeyValue("contentLength", received, nullptr);
      m->AddKeyValue("sizeDownloaded", received, nullptr);
    }
  }
  return map;
}

void FreePath(HTTP_REQ_CONTEXT* c) { MemoryManager::Free(c->userData); }

} // namespace

bool Http_BuildHeaderText(int32_t mapIndex, int32_t* length, bool* hasCookie, std::string* text) {
  text->clear();
  DsMutexScope lock;
  CDS_Map* map = g_DsMapTable.At(mapIndex);
  if (!map) return true;
  bool clean = true;
  map->ForEach([&](DsMapEntry* e) {
    const char* key = Arg_GetString(&e->key, 0);
    const char* value = Arg_GetString(&e->value, 0);
    if (!IsHeaderText(e->key, key) || !IsHeaderText(e->value, value)) clean = false;
    if (e->value.Kind() != VALUE_STRING) return;
    if (strcasecmp(key, "Content-Length") == 0) {
      int32_t declared = std::atoi(value);
      if (declared >= 0 && (*length < 0 || declared < *length)) *length = declared;
    } else if (strcasecmp(key, "Cookie") == 0) {
      *hasCookie = true;
    }
  });
  if (!clean) return false;
  map->ForEach([&](DsMapEntry* e) {
    const char* key = Arg_GetString(&e->key, 0);
    std::string value = Arg_GetString(&e->value, 0);
    if (e->value.Kind() == VALUE_STRING && strcasecmp(key, "Content-Length") == 0 && *length >= 0)
      value = std::to_string(*length);
    *text += std::string(key) + ": " + value + "\r\n";
  });
  return true;
}

RValue F_HttpGet(const char* url) {
  if (!MayRequest("http_get", url)) return RValue(-1.0);
  return RValue(double(HTTP_Get(url, Http_OnComplete, nullptr, nullptr, g_connectTimeoutMs)));
}

RValue F_HttpGetFile(const char* url, const char* name) {
  if (!MayRequest("http_get_file", url)) return RValue(-1.0);
  char path[kFilePathLimit];
  if (File_MapToSaveArea(path, sizeof path, name) != 0) return RValue(-1.0);
  Directory_Create(Path_GetDirectory(path, false).c_str());
  char* copy = MemoryManager_StrDup(path);
  return RValue(double(HTTP_Get(url, Http_OnCompleteFile, FreePath, copy, g_connectTimeoutMs)));
}

RValue F_HttpPostString(const char* url, const char* body) {
  if (!MayRequest("http_post_string", url)) return RValue(-1.0);
  return RValue(double(HTTP_Post(url, body, Http_OnComplete, nullptr, nullptr, g_connectTimeoutMs)));
}

void F_HttpRequest(RValue* result, KXObjectBase*, KXObjectBase*, int32_t argc, RValue* args) {
  Value_AssignReal(result, -1.0);
  BuiltinArgsAtLeast<4> padded(args, argc);
  RValue* a = padded.Values();
  std::string url = Arg_GetString(a, 0);
  std::string method = Arg_GetString(a, 1);
  int32_t mapIndex = Arg_GetInt32(a, 2);
  const char* textBody = nullptr;
  int32_t bufferIndex = -1;
  int32_t length = -1;
  if (a[3].Kind() == VALUE_STRING && a[3].str && a[3].str->Length() > 0) {
    textBody = a[3].str->text;
    // A text body is measured here so a declared Content-Length can only shorten it.
    length = int32_t(std::strlen(textBody));
  } else {
    bufferIndex = Arg_GetRefChecked(a, 3, REFTYPE_BUFFER, nullptr, true, false);
    if (IBuffer* buffer = Buffer_Get(bufferIndex); buffer && buffer->UsedSize() != 0) length = buffer->UsedSize();
  }
  bool hasCookie = false;
  std::string headers;
  if (!IsToken(method.c_str())) {
    Error_Report("http_request() - method should be an HTTP token: %s", method.c_str());
    return;
  }
  if (!Http_BuildHeaderText(mapIndex, &length, &hasCookie, &headers)) {
    Error_Report("http_request() - header names and values may not hold carriage returns or line feeds");
    return;
  }
  if (!MayRequest("http_request", url.c_str())) return;
  int32_t id;
  if (textBody) {
    id = HTTP_Request(url.c_str(), method.c_str(), headers.c_str(), textBody, Http_OnComplete, nullptr, nullptr,
                      g_connectTimeoutMs, length, hasCookie);
  } else {
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (buffer && buffer->UsedSize() != 0) {
      id = HTTP_Request(url.c_str(), method.c_str(), headers.c_str(), buffer->Data(), Http_OnComplete, nullptr,
                        nullptr, g_connectTimeoutMs, length, hasCookie);
    } else if (buffer) {
      Buffer_HoldUse(bufferIndex);
      id = HTTP_Request(url.c_str(), method.c_str(), headers.c_str(), nullptr, Http_OnCompleteBuffer, nullptr,
                        reinterpret_cast<void*>(intptr_t(bufferIndex)), g_connectTimeoutMs, -1, hasCookie);
    } else {
      id = HTTP_Request(url.c_str(), method.c_str(), headers.c_str(), nullptr, Http_OnComplete, nullptr, nullptr,
                        g_connectTimeoutMs, -1, hasCookie);
    }
  }
  Value_AssignReal(result, double(id));
}

int32_t F_HttpGetConnectTimeout() { return g_connectTimeoutMs; }

void F_HttpSetConnectTimeout(int32_t milliseconds) {
  g_connectTimeoutMs = std::clamp(milliseconds, 1, kMaxConnectTimeoutMs);
}

const char* F_HttpGetRequestCrossorigin() { return ""; }

// Cross-origin modes exist only where scripts run in a browser.
void F_HttpSetRequestCrossorigin(const RValue&) {}

int32_t Http_OnComplete(HTTP_REQ_CONTEXT* c, void*, int32_t* mapId) {
  const char* bytes = reinterpret_cast<const char*>(c->buffer);
  size_t received = bytes ? size_t(std::max(c->bytesReceived.load(), 0)) : 0;
  // The result is text: it ends at the body's first zero byte.
  std::string body(bytes ? bytes : "", bytes ? strnlen(bytes, received) : 0);
  *mapId = CompletionMap(c, body.c_str(), 0.0, c->done.load(), false);
  return kAsyncEventHttp;
}

int32_t Http_OnCompleteFile(HTTP_REQ_CONTEXT* c, void* userData, int32_t* mapId) {
  const char* path = static_cast<const char*>(userData);
  // Only a whole body replaces the file: a failed transfer leaves what was there.
  bool written = c->done.load() && path &&
                 File_SaveWhole(path, c->buffer, int64_t(std::max(c->bytesReceived.load(), 0)));
  *mapId = CompletionMap(c, path ? path : "", 0.0, written, false);
  return kAsyncEventHttp;
}

int32_t Http_OnCompleteBuffer(HTTP_REQ_CONTEXT* c, void* userData, int32_t* mapId) {
  int32_t index = int32_t(reinterpret_cast<intptr_t>(userData));
  double position = 0.0;
  if (IBuffer* buffer = Buffer_Get(index)) {
    int32_t received = std::max(c->bytesReceived.load(), 0);
    int32_t end = received > 0 && c->buffer
                      ? IBuffer_CopyMemory(buffer, c->buffer, received, 0, received, buffer->Position(), true,
                                           false, false)
                      : buffer->Position();
    if (end >= 0) buffer->Seek(eBuffer_SeekStart, end);
    position = double(buffer->Position());
  }
  Buffer_DropUse(index);
  *mapId = CompletionMap(c, nullptr, position, c->done.load(), true);
  return kAsyncEventHttp;
}

void HttpBuiltins_ResetState() { g_connectTimeoutMs = kHttpDefaultConnectTimeoutMs; }
