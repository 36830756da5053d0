// MD5 (RFC 1321) over a byte stream: init, feed any number of pieces, finish; the
// 16-byte digest is then in the context. For checksums and digests shown to scripts,
// not for anything that has to resist an attacker.
#pragma once

#include <cstdint>

struct Md5Context {
  uint32_t count[2]; // bits fed so far, low word first
  uint32_t state[4]; // A, B, C, D
  uint8_t block[64]; // input not yet compressed
  uint8_t digest[16];
};

void Md5_Init(Md5Context* context);
void Md5_Update(Md5Context* context, const void* data, uint32_t length);
void Md5_Final(Md5Context* context);
// The digest as 32 lower-case hex digits and a NUL.
void Md5_Hex(const Md5Context* context, char out[33]);
