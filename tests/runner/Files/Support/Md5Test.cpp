// MD5 against the RFC 1321 test suite, fed whole and in uneven pieces.
#include "Support/Md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Md5Of(const std::string& text, size_t piece) {
  Md5Context context;
  Md5_Init(&context);
  for (size_t i = 0; i < text.size(); i += piece)
    Md5_Update(&context, text.data() + i, uint32_t(std::min(piece, text.size() - i)));
  Md5_Final(&context);
  char hex[33];
  Md5_Hex(&context, hex);
  return hex;
}

TEST(Md5, Rfc1321Suite) {
  struct Case {
    const char* text;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases)
    for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1000)})
      EXPECT_EQ(Md5Of(c.text, piece), c.digest) << c.text << " in pieces of " << piece;
}

} // namespace
