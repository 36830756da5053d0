// CRC-32 of byte ranges and texts: reflected polynomial 0xEDB88320, initial value
// 0xFFFFFFFF and no final inversion (so the result is the complement of the usual
// CRC-32). The table is built once, on first use, and is read-only afterwards, so
// any thread may hash once it exists.
#pragma once

#include <cstdint>

// Builds the table when it does not exist yet.
void CRC32_InitTable();
// CRC of length bytes; 0xFFFFFFFF for a length of 0 or less.
uint32_t CRC32(const void* data, int64_t length);
// Continues a CRC over more bytes (CRC32 starts from 0xFFFFFFFF), for data in pieces.
uint32_t CRC32_Update(uint32_t crc, const void* data, int64_t length);
// CRC of a text's bytes up to its terminating zero; 0xFFFFFFFF for a null text.
uint32_t CRC32_String(const char* text);
