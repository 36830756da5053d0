// The http_* built-ins: requests start at once and answer with a request id; the
// transfer runs on the HTTP layer's threads and its completion arrives as the HTTP
// asynchronous event (62) with a map built by one of the completion functions here.
#pragma once

#include <cstdint>
#include <string>

#include "Code/RValue.h"

struct HTTP_REQ_CONTEXT;

RValue F_HttpGet(const char* url);
RValue F_HttpGetFile(const char* url, const char* name);
RValue F_HttpPostString(const char* url, const char* body);
void F_HttpRequest(RValue* result, KXObjectBase* self, KXObjectBase* other, int32_t argc, RValue* args);
int32_t F_HttpGetConnectTimeout();
void F_HttpSetConnectTimeout(int32_t milliseconds);
const char* F_HttpGetRequestCrossorigin();
void F_HttpSetRequestCrossorigin(const RValue& mode);

// The header text of http_request from the ds map index (empty for no live map): one
// "key: value\r\n" line per entry. A string "Content-Length" (any case) lowers
// *length to its number when *length is negative or larger (a negative number is
// ignored) and its line then carries *length; a "Cookie" entry sets *hasCookie. False
// (with the text empty) when a key or value holds a CR or LF, which would smuggle
// header lines of its own.
bool Http_BuildHeaderText(int32_t mapIndex, int32_t* length, bool* hasCookie, std::string* text);

// The completion functions (each builds the event map and returns 62).
int32_t Http_OnComplete(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapId);
int32_t Http_OnCompleteFile(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapId);
int32_t Http_OnCompleteBuffer(HTTP_REQ_CONTEXT* context, void* userData, int32_t* mapId);

// The connect time-out back at 60000 ms.
void HttpBuiltins_ResetState();
