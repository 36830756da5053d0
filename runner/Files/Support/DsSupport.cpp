// DsMutex, Value_CopyAddRef and the saved-map header. The header is an identification
// of the writing machine, not a protection: anyone can compute it.
#include "Support/DsSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Support/Sha1.h"

namespace {

constexpr const char* kNoMachineId = "NOT SUPPORTED";
constexpr size_t kHeaderLength = 80;
// The two one-byte keys of the header format, for an even and an odd position.
constexpr uint8_t kEvenPositionKey = 0x3C;
constexpr uint8_t kOddPositionKey = 0xA7;

CMutex* DsMutex() { return Mutex_Named("DsMutex"); }

void Digest(const std::string& text, uint32_t digest[5]) {
  Sha1Context context;
  Sha1_Reset(&context);
  Sha1_Input(&context, text.c_str(), text.size() + 1); // the terminating zero is part of it
  Sha1_Result(&context, digest);
}

} // namespace

void DsMutex_Lock() { DsMutex()->Enter(); }

void DsMutex_Leave() { DsMutex()->Leave(); }

void Value_CopyAddRef(RValue* destination, const RValue* source) {
  if (Value_IsOwningKind(source->kind)) Value_AddRef(destination, source);
}

std::string Machine_GetUniqueId() {
  std::ifstream file("/etc/machine-id");
  std::string id;
  if (!file || !std::getline(file, id)) return kNoMachineId;
  while (!id.empty() && (id.back() == '\r' || id.back() == ' ' || id.back() == '\t'))
    id.pop_back();
  return id.empty() ? kNoMachineId : id;
}

char* DsSecure_MakeHeaderFor(const char* machineId) {
  std::string m = machineId && *machineId ? machineId : kNoMachineId;
  int32_t n = int32_t(m.size());
  // A byte above 0x7F is negative as a signed char: the position is kept in range.
  int32_t pos = int32_t(static_cast<signed char>(m[size_t(2 % n)])) % n;
  if (pos < 0) pos += n;
  uint8_t key = (pos % 2 == 0) ? kEvenPositionKey : kOddPositionKey;
  char code[8];
  std::snprintf(code, sizeof code, "%03d", int(uint8_t(m[size_t(pos)]) ^ key));
  std::string text = m.substr(0, size_t(pos)) + code + m.substr(size_t(pos));
  uint32_t digest1[5], digest2[5];
  Digest(text, digest1);
  Digest(code, digest2);
  char* header = static_cast<char*>(MEM_ALLOC(kHeaderLength + 1));
  for (int k = 0; k < 5; ++k)
    std::snprintf(header + 16 * k, 17, "%08x%08x", digest1[k], digest2[k]);
  return header;
}

char* DsSecure_MakeHeader() { return DsSecure_MakeHeaderFor(Machine_GetUniqueId().c_str()); }

bool DsSecure_CheckHeader(const char* data) {
  char* header = DsSecure_MakeHeader();
  bool match = data && std::strncmp(data, header, kHeaderLength) == 0;
  MemoryManager::Free(header);
  return match;
}
