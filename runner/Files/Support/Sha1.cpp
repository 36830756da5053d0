// SHA-1 of RFC 3174: 64-byte blocks, 80 rounds over a 16-word schedule, big-endian
// words, the message length in bits at the end of the padding.
#include "Support/Sha1.h"

#include <cstring>

namespace {

uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

void ProcessBlock(Sha1Context* c) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(c->block[4 * i]) << 24 | uint32_t(c->block[4 * i + 1]) << 16 |
           uint32_t(c->block[4 * i + 2]) << 8 | uint32_t(c->block[4 * i + 3]);
  for (int i = 16; i < 80; ++i)
    w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = c->state[0], b = c->state[1], cc = c->state[2], d = c->state[3], e = c->state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & cc) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ cc ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & cc) | (b & d) | (cc & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ cc ^ d;
      k = 0xCA62C1D6;
    }
    uint32_t t = Rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = cc;
    cc = Rotl(b, 30);
    b = a;
    a = t;
  }
  c->state[0] += a;
  c->state[1] += b;
  c->state[2] += cc;
  c->state[3] += d;
  c->state[4] += e;
  c->blockUsed = 0;
}

} // namespace

void Sha1_Reset(Sha1Context* context) {
  static const uint32_t kInitial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::memcpy(context->state, kInitial, sizeof kInitial);
  context->length = 0;
  context->blockUsed = 0;
}

void Sha1_Input(Sha1Context* context, const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  context->length += size;
  while (size > 0) {
    size_t take = 64 - context->blockUsed;
    if (take > size) take = size;
    std::memcpy(context->block + context->blockUsed, bytes, take);
    context->blockUsed += uint32_t(take);
    bytes += take;
    size -= take;
    if (context->blockUsed == 64) ProcessBlock(context);
  }
}

void Sha1_Result(Sha1Context* context, uint32_t digest[5]) {
  uint64_t bits = context->length * 8;
  context->block[context->blockUsed++] = 0x80;
  if (context->blockUsed > 56) {
    std::memset(context->block + context->blockUsed, 0, 64 - context->blockUsed);
    ProcessBlock(context);
  }
  std::memset(context->block + context->blockUsed, 0, 56 - context->blockUsed);
  for (int i = 0; i < 8; ++i)
    context->block[56 + i] = uint8_t(bits >> (56 - 8 * i));
  ProcessBlock(context);
  std::memcpy(digest, context->state, sizeof context->state);
}
