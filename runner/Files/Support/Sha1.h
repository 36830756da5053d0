// SHA-1 (RFC 3174) over a byte stream: reset, feed any number of pieces, then take
// the five 32-bit words of the digest. Used for the machine-bound header of saved
// data-structure files, not for anything that has to resist an attacker.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sha1Context {
  uint32_t state[5];
  uint64_t length; // bytes fed so far
  uint8_t block[64];
  uint32_t blockUsed;
};

void Sha1_Reset(Sha1Context* context);
void Sha1_Input(Sha1Context* context, const void* data, size_t size);
// Pads and finishes; the context must be reset before it is fed again.
void Sha1_Result(Sha1Context* context, uint32_t digest[5]);
