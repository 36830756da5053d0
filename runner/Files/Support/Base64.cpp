// Base64 codec. Sizes are 64-bit, so no input length near 2^31 can wrap a computed size.
#include "Support/Base64.h"

#include <cstring>

#include "Code/Exception.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a character, -1 outside the alphabet.
int Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

} // namespace

int64_t Base64_EncodedSize(int64_t length) { return length <= 0 ? 1 : (length + 2) / 3 * 4 + 1; }

bool Base64_Encode(const void* bytes, int64_t length, char* out, int64_t outSize) {
  int64_t needed = Base64_EncodedSize(length);
  if (!out || outSize < needed) {
    Error_Report("base64_encode:: error too small a buffer passed in to base64_encode, encoded size %lld, buffer "
                 "size %lld\n",
                 (long long)needed, (long long)outSize);
    return false;
  }
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  char* o = out;
  for (int64_t i = 0; i < length; i += 3) {
    uint32_t group = uint32_t(in[i]) << 16;
    int64_t left = length - i;
    if (left > 1) group |= uint32_t(in[i + 1]) << 8;
    if (left > 2) group |= in[i + 2];
    *o++ = kAlphabet[(group >> 18) & 63];
    *o++ = kAlphabet[(group >> 12) & 63];
    *o++ = left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    *o++ = left > 2 ? kAlphabet[group & 63] : '=';
  }
  *o = 0;
  return true;
}

int64_t Base64_DecodedLength(const char* text) {
  if (!text) return 0;
  int64_t valid = 0;
  while (text[valid] && text[valid] != '=' && Value(text[valid]) >= 0)
    ++valid;
  // Full groups give three bytes; a last group of k characters gives k - 1.
  int64_t rest = valid % 4;
  return valid / 4 * 3 + (rest > 1 ? rest - 1 : 0);
}

int64_t Base64_Decode(const char* text, uint8_t* out, int64_t outSize, bool terminate) {
  if (!out || outSize <= 0) return 0;
  int64_t limit = terminate ? outSize - 1 : outSize;
  int64_t written = 0;
  uint32_t group = 0;
  int count = 0;
  for (const char* p = text; p && *p && *p != '='; ++p) {
    int v = Value(*p);
    if (v < 0) break;
    group = (group << 6) | uint32_t(v);
    if (++count == 4) {
      for (int k = 2; k >= 0 && written < limit; --k)
        out[written++] = uint8_t(group >> (8 * k));
      group = 0;
      count = 0;
    }
  }
  // A last group of 2 or 3 characters: 1 or 2 bytes.
  if (count > 1) {
    group <<= 6 * (4 - count);
    for (int k = 2; k > 3 - count && written < limit; --k)
      out[written++] = uint8_t(group >> (8 * k));
  }
  if (terminate) out[written] = 0;
  return written;
}
