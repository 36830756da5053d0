// The "Buffers.." family: buffer_* built-ins by handle, in the runner's registration
// order. A buffer argument outside the table is reported by the argument reader; a free
// slot by the built-in ("Illegal Buffer Index %d" unless its own text differs). The
// surface and vertex-buffer built-ins join at their places when their modules exist.
#include <algorithm>
#include <cstdint>

#include "Buffer/Buffer.h"
#include "Buffer/BufferAsync.h"
#include "Buffer/BufferTable.h"
#include "Code/Builtins.h"
#include "Code/Conversions.h"
#include "Code/Exception.h"
#include "Debug/Console.h"
#include "Platform/MemoryManager.h"
#include "Function/Function_Init.h"
#include "Platform/Mutex.h"

namespace {

// A buffer argument with the text its built-in reports for a free slot.
enum class BufferRole { Any, Source, Destination, Compress, Decompress };
template <BufferRole R> struct BufferArg {
  IBuffer* buffer;
  int32_t index;
};
using AnyBuffer = BufferArg<BufferRole::Any>;

const char* FreeSlotText(BufferRole role) {
  switch (role) {
  case BufferRole::Source:
    return "Illegal Source Buffer Index %d";
  case BufferRole::Destination:
    return "Illegal Destination Buffer Index %d";
  case BufferRole::Compress:
    return "Error in buffer_compress(): Illegal Buffer Index";
  case BufferRole::Decompress:
    return "Error in buffer_decompress(): Illegal Buffer Index";
  default:
    return "Illegal Buffer Index %d";
  }
}

int32_t ReadIndex(const RValue* args, int32_t i) {
  return Arg_GetRefIndex(args, i, REFTYPE_BUFFER, Buffer_TableLength(), static_cast<const void* const*>(nullptr),
                         false, false);
}

} // namespace

template <BufferRole R> struct BuiltinArg<BufferArg<R>> {
  static BufferArg<R> Get(const BuiltinArgs& a, int32_t i) {
    int32_t index = ReadIndex(a.values, i);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer && index >= 0 && index < Buffer_TableLength()) Error_Report(FreeSlotText(R), index);
    return {buffer, index};
  }
};

namespace {

// The kinds a handle may be given as for buffer_exists and the type queries.
bool IsHandleKind(const RValue& v) {
  switch (v.Kind()) {
  case VALUE_REAL:
  case VALUE_STRING:
  case VALUE_INT32:
  case VALUE_INT64:
  case VALUE_BOOL:
  case VALUE_REF:
    return true;
  default:
    return false;
  }
}

RValue BufferCreate(int32_t size, int32_t type, int32_t alignment) {
  RValue result(-1.0);
  if (size < 0) {
    Error_Report("buffer_create: Illegal size %d", size);
    return result;
  }
  if (alignment < 1 || alignment > 1024) {
    Error_Report("buffer_create: Illegal alignment size %d", alignment);
    return result;
  }
  int32_t index = Buffer_Create(size, type, alignment);
  return index < 0 ? result : Buffer_Handle(index);
}

void BufferDelete(RValue* handle) {
  int32_t index = ReadIndex(handle, 0);
  int32_t users = 0;
  {
    CMutexLock lock(Buffer_AllocMutex());
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return;
    users = buffer->m_useCount;
    if (users <= 0) Buffer_Delete(index);
  }
  if (users > 0) Error_Report("Cannot delete buffer, it's in use by %d others", users);
}

bool BufferExists(const RValue& handle) {
  if (!IsHandleKind(handle)) return false;
  RValue copy = handle;
  int32_t index = Arg_GetRefIndex(&copy, 0, REFTYPE_BUFFER, Buffer_TableLength(),
                                  static_cast<const void* const*>(nullptr), true, true);
  return Buffer_Get(index) != nullptr;
}

// The live buffer a type query names, or null (only an index outside the table is
// reported).
IBuffer* QueryBuffer(RValue* handle) {
  if (!IsHandleKind(*handle)) return nullptr;
  return Buffer_Get(ReadIndex(handle, 0));
}
double BufferGetType(RValue* handle) {
  IBuffer* b = QueryBuffer(handle);
  return b ? b->Type() : -1;
}
double BufferGetAlignment(RValue* handle) {
  IBuffer* b = QueryBuffer(handle);
  return b ? b->Alignment() : -1;
}

double BufferWrite(AnyBuffer b, int32_t type, const RValue& value) {
  if (!b.buffer) return -1;
  if (value.Kind() == VALUE_UNDEFINED) {
    Error_Report("%s: argument 3 incorrect type (%s) expecting a Number (KXGR)", "buffer_write",
                 Value_KindName(&value));
    return -1;
  }
  return b.buffer->Write(type, &value);
}

RValue BufferRead(AnyBuffer b, int32_t type) {
  RValue result(0.0);
  if (!b.buffer) return result;
  if (b.buffer->Read(type, &result) == -1 && result.Kind() == VALUE_REAL && result.real == -3.0) {
    Value_AssignReal(&result, 0);
    Error_Report("Attempting to read from outside the buffer, returning 0");
  }
  return result;
}

RValue BufferPeek(AnyBuffer b, int32_t offset, int32_t type) {
  RValue result = Value_MakeUndefined();
  if (b.buffer) b.buffer->Peek(offset, type, &result);
  return result;
}

void BufferPoke(AnyBuffer b, int32_t offset, int32_t type, const RValue& value) {
  if (b.buffer) b.buffer->Poke(offset, type, &value);
}

double BufferSeek(AnyBuffer b, int32_t base, int32_t offset) { return b.buffer ? b.buffer->Seek(base, offset) : -1; }
double BufferTell(AnyBuffer b) { return b.buffer ? b.buffer->Position() : -1; }
double BufferGetSize(AnyBuffer b) { return b.buffer ? b.buffer->Size() : -1; }
double BufferGetUsedSize(AnyBuffer b) { return b.buffer ? b.buffer->UsedSize() : -1; }

void BufferSetUsedSize(AnyBuffer b, int32_t size) {
  if (!b.buffer) return;
  if (size < 0) {
    Error_Report("Illegal size passed to buffer_set_used_size %d", size);
    return;
  }
  b.buffer->RaiseUsedSize(size);
}

RValue BufferGetAddress(AnyBuffer b) {
  RValue result;
  result.kind = VALUE_PTR;
  result.ptr = b.buffer ? b.buffer->Data() : nullptr;
  return result;
}

double BufferSizeof(int32_t type) { return Buffer_SizeOfType(type); }

void BufferResize(AnyBuffer b, int32_t size) {
  if (b.buffer) b.buffer->Resize(size);
}

void BufferFill(AnyBuffer b, int32_t offset, int32_t type, const RValue& value, int32_t size) {
  if (b.buffer) b.buffer->Fill(offset, size, type, &value, -1, true);
}

double BufferCopy(BufferArg<BufferRole::Source> source, int32_t sourceOffset, int32_t size,
                  BufferArg<BufferRole::Destination> destination, int32_t destinationOffset) {
  if (!source.buffer || !destination.buffer) return 0;
  if (source.buffer == destination.buffer) {
    Error_Report("Source and Destination buffers can't be the same");
    return 0;
  }
  source.buffer->CopyTo(sourceOffset, size, destination.buffer, destinationOffset, true);
  return 0;
}

int64_t WrapInto(int64_t x, int64_t n) { return (n + x % n) % n; }

double BufferCopyStride(int32_t sourceIndex, int32_t sourceOffset, int32_t size, int32_t sourceStride,
                        int32_t count, int32_t destinationIndex, int32_t destinationOffset,
                        int32_t destinationStride) {
  IBuffer* source = Buffer_Get(sourceIndex);
  if (!source) {
    Error_Report("Illegal Source Buffer Index %d", sourceIndex);
    return 0;
  }
  int64_t sourceSize = source->Size();
  int64_t s0 = sourceOffset;
  if (s0 < 0 && sourceSize > 0) s0 = WrapInto(s0, sourceSize);
  if (size < 0) {
    Error_Report("Size cannot be a negative number");
    return 0;
  }
  if (count < 0) {
    Error_Report("Count cannot be a negative number");
    return 0;
  }
  IBuffer* destination = Buffer_Get(destinationIndex);
  if (!destination) {
    Error_Report("Illegal Destination Buffer Index %d", destinationIndex);
    return 0;
  }
  if (destination == source) {
    Error_Report("Source and Destination buffers can't be the same");
    return 0;
  }
  if (size == 0 || count == 0) return 0;
  int64_t d0 = destinationOffset;
  if (d0 < 0 && destination->Size() > 0) d0 = WrapInto(d0, destination->Size());
  if (destination->Type() == eBuffer_Grow) {
    int64_t end = d0 + int64_t(destinationStride) * (count - 1) + size;
    if (end > kBufferSizeLimit || end < 0) end = d0 + size;
    if (end > destination->Size() && end <= kBufferSizeLimit) destination->Resize(int32_t(end));
  }
  int64_t sn = source->Size(), dn = destination->Size();
  if (sn <= 0 || dn <= 0) return 0;
  bool sourceWraps = source->Type() == eBuffer_Wrap, destinationWraps = destination->Type() == eBuffer_Wrap;
  for (int64_t i = 0; i < count; ++i) {
    for (int64_t k = 0; k < size; ++k) {
      int64_t s = s0 + i * sourceStride + k, t = d0 + i * destinationStride + k;
      if (s < 0 || s >= sn) {
        if (!sourceWraps) return 0;
        s = WrapInto(s, sn);
      }
      if (t < 0 || t >= dn) {
        if (!destinationWraps) return 0;
        t = WrapInto(t, dn);
      }
      destination->Data()[t] = source->Data()[s];
      destination->RaiseUsedSize(t + 1);
    }
  }
  return 0;
}

// --- Files, digests, Base64 and compression -----------------------------------------------

double BufferSave(AnyBuffer b, const char* name) {
  if (b.buffer) b.buffer->SaveToFile(name, 0, -1);
  return 0;
}

void BufferSaveExt(AnyBuffer b, const char* name, int32_t offset, int32_t size) {
  if (b.buffer) b.buffer->SaveToFile(name, offset, size);
}

RValue BufferLoad(const char* name) {
  IBuffer* buffer = new Buffer_Standard();
  if (buffer->LoadFromFile(name, 0, -1, 0)) return Buffer_Handle(Buffer_Store(buffer));
  delete buffer;
  DebugConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
  return RValue(-1.0);
}

void BufferLoadExt(AnyBuffer b, const char* name, int32_t offset) {
  if (b.buffer) b.buffer->LoadFromFile(name, 0, -1, offset);
}

void BufferLoadPartial(AnyBuffer b, const char* name, int32_t sourceOffset, int32_t size, int32_t offset) {
  if (b.buffer) b.buffer->LoadFromFile(name, sourceOffset, size, offset);
}

// The digests and the Base64 text share one shape: a result set by the operation.
template <void (IBuffer::*Op)(RValue*, int32_t, int32_t)>
RValue BufferDigest(AnyBuffer b, int32_t offset, int32_t size) {
  RValue result = Value_MakeUndefined();
  if (b.buffer) (b.buffer->*Op)(&result, offset, size);
  return result;
}

RValue BufferBase64Decode(const char* text) {
  IBuffer* buffer = new Buffer_Standard();
  if (buffer->Base64Decode(text, 0, -1)) return Buffer_Handle(Buffer_Store(buffer));
  delete buffer;
  return Buffer_Handle(-1);
}

void BufferBase64DecodeExt(AnyBuffer b, const char* text, int32_t offset) {
  if (b.buffer) b.buffer->Base64Decode(text, offset, -1);
}

// A new buffer of the source's kind and alignment around an operation's output.
RValue FromOutput(IBuffer* source, uint8_t* output, int32_t length) {
  if (!output || length <= 0) {
    MemoryManager::Free(output);
    return Buffer_Handle(-1);
  }
  int32_t index = Buffer_CreateFromData(output, length, true, source->Type(), source->Alignment());
  if (source->Type() == eBuffer_Fast) MemoryManager::Free(output); // the fast buffer copied it
  return Buffer_Handle(index);
}

RValue BufferCompress(BufferArg<BufferRole::Compress> b, int32_t offset, int32_t size) {
  if (!b.buffer) return Buffer_Handle(-1);
  int32_t length = 0;
  uint8_t* output = b.buffer->Compress(offset, size, &length);
  return FromOutput(b.buffer, output, length);
}

RValue BufferDecompress(BufferArg<BufferRole::Decompress> b) {
  if (!b.buffer) return Buffer_Handle(-1);
  int32_t length = 0;
  uint8_t* output = b.buffer->Decompress(&length);
  return FromOutput(b.buffer, output, length);
}

// The asynchronous saves and loads: the index as given (the request reports a free
// slot), the whole used part for a size below 0.
double BufferSaveAsync(RValue* handle, const char* name, int32_t offset, int32_t size) {
  return BufferAsync_SaveRequest(ReadIndex(handle, 0), name, offset, size, nullptr, nullptr, nullptr, true,
                                 nullptr);
}

double BufferLoadAsync(RValue* handle, const char* name, int32_t offset, int32_t size) {
  return BufferAsync_LoadRequest(ReadIndex(handle, 0), name, offset, size, nullptr, nullptr, nullptr, true,
                                 nullptr);
}

double BufferAsyncGroupEnd() { return BufferAsync_GroupEnd(); }

const BuiltinReg kBufferBuiltins[] = {
    {"buffer_create", 3, Builtin<&BufferCreate>},
    {"buffer_delete", 1, Builtin<&BufferDelete>},
    {"buffer_write", 3, Builtin<&BufferWrite>},
    {"buffer_read", 2, Builtin<&BufferRead>},
    {"buffer_poke", 4, Builtin<&BufferPoke>},
    {"buffer_peek", 3, Builtin<&BufferPeek>},
    {"buffer_seek", 3, Builtin<&BufferSeek>},
    {"buffer_save", 2, Builtin<&BufferSave>},
    {"buffer_save_ext", 4, Builtin<&BufferSaveExt>},
    {"buffer_load", 1, Builtin<&BufferLoad>},
    {"buffer_load_ext", 3, Builtin<&BufferLoadExt>},
    {"buffer_load_partial", 5, Builtin<&BufferLoadPartial>},
    {"buffer_save_async", 4, Builtin<&BufferSaveAsync>},
    {"buffer_load_async", 4, Builtin<&BufferLoadAsync>},
    {"buffer_async_group_begin", 1, Builtin<&BufferAsync_GroupBegin>},
    {"buffer_async_group_end", 0, Builtin<&BufferAsyncGroupEnd>},
    {"buffer_async_group_option", 2, Builtin<&BufferAsync_GroupOption>},
    {"buffer_copy", 5, Builtin<&BufferCopy>},
    {"buffer_copy_stride", 8, Builtin<&BufferCopyStride>},
    {"buffer_exists", 1, Builtin<&BufferExists>},
    {"buffer_get_type", 1, Builtin<&BufferGetType>},
    {"buffer_get_alignment", 1, Builtin<&BufferGetAlignment>},
    {"buffer_fill", 5, Builtin<&BufferFill>},
    {"buffer_get_size", 1, Builtin<&BufferGetSize>},
    {"buffer_tell", 1, Builtin<&BufferTell>},
    {"buffer_resize", 2, Builtin<&BufferResize>},
    {"buffer_md5", 3, Builtin<&BufferDigest<&IBuffer::MD5>>},
    {"buffer_sha1", 3, Builtin<&BufferDigest<&IBuffer::SHA1>>},
    {"buffer_crc32", 3, Builtin<&BufferDigest<&IBuffer::CRC32>>},
    {"buffer_base64_encode", 3, Builtin<&BufferDigest<&IBuffer::Base64Encode>>},
    {"buffer_base64_decode", 1, Builtin<&BufferBase64Decode>},
    {"buffer_base64_decode_ext", 3, Builtin<&BufferBase64DecodeExt>},
    {"buffer_sizeof", 1, Builtin<&BufferSizeof>},
    {"buffer_get_address", 1, Builtin<&BufferGetAddress>},
    {"buffer_get_used_size", 1, Builtin<&BufferGetUsedSize>},
    {"buffer_set_used_size", 2, Builtin<&BufferSetUsedSize>},
    {"buffer_compress", 3, Builtin<&BufferCompress>},
    {"buffer_decompress", 1, Builtin<&BufferDecompress>},
};

} // namespace

void Function_Buffer_Init() {
  Buffer_AllocMutex();
  Buffer_ContentMutex();
  Function_AddTable(kBufferBuiltins);
}
