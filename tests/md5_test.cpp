// MD5 over bytes in memory: RFC 1321's suite, any split of a message into runs, and what the
// context holds before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "support.h"

namespace {

// Feeds the message in runs of the given lengths, cycling through them, into a context that
// starts out full of garbage.
std::string DigestInRuns(const std::vector<std::uint8_t>& message,
                         const std::vector<std::size_t>& runs) {
  TMD5Context context;
  std::memset(&context, 0xa5, sizeof context);
  MD5Init(context);
  std::size_t done = 0;
  for (std::size_t r = 0; done < message.size(); r++) {
    const std::size_t run = std::min(runs[r % runs.size()], message.size() - done);
    MD5Update(context, message.data() + done, static_cast<std::uint32_t>(run));
    MD5Update(context, nullptr, 0);  // an empty run changes nothing, wherever it falls
    done += run;
  }
  TDigest digest;
  MD5Final(digest, context);
  return Hex(digest);
}

std::string DigestOf(const std::string& text) {
  return DigestInRuns({text.begin(), text.end()}, {text.size() + 1});
}

TEST(MD5, Rfc1321Suite) {
  const struct {
    const char* message;
    const char* digest;
  } suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890"
       "123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& test : suite) EXPECT_EQ(DigestOf(test.message), test.digest) << test.message;
}

// Lengths around the padding boundaries (55/56/57 end in one or two blocks) and block edges.
class Splits : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Splits, EverySplitAgreesWithMd5sum) {
  const auto message = Pattern(GetParam());
  ScratchDir dir;
  WriteFile(dir / "message", message);
  const std::string expected = Md5sum(dir / "message");

  for (std::size_t run : {std::size_t{1} << 20, std::size_t{1}, std::size_t{63}, std::size_t{64},
                          std::size_t{65}, std::size_t{4096}}) {
    EXPECT_EQ(DigestInRuns(message, {run}), expected) << "runs of " << run;
  }
  // Two runs, split at every position.
  for (std::size_t at = 0; at <= message.size(); at++) {
    ASSERT_EQ(DigestInRuns(message, {at, message.size()}), expected) << "split at " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(BoundaryLengths, Splits,
                         ::testing::Values(0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 121, 127, 128,
                                           129, 1000, 4095, 4096, 4097, 10000));

TEST(MD5, ContextIsAllZeroAfterFinal) {
  const auto message = Pattern(100);
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, message.data(), 100);
  TDigest digest;
  MD5Final(digest, context);

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&context);
  EXPECT_EQ(std::count(bytes, bytes + sizeof context, 0), static_cast<long>(sizeof context));
}

TEST(MD5, InitClearsEveryField) {
  TMD5Context context;
  std::memset(&context, 0xff, sizeof context);
  MD5Init(context);
  EXPECT_EQ(context.state,
            (std::array<std::uint32_t, 4>{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}));
  EXPECT_EQ(context.count, (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(std::count(context.buffer.begin(), context.buffer.end(), 0), 64);
}

TEST(MD5, BitCountCarriesIntoTheHighWord) {
  TMD5Context context;
  MD5Init(context);
  context.count = {0xfffffff8, 0};  // as if 2^29 - 1 bytes had been fed
  const std::uint8_t byte = 0;
  MD5Update(context, &byte, 1);
  EXPECT_EQ(context.count, (std::array<std::uint32_t, 2>{0, 1}));
  // A single length of 2^29 or more is fed in the large tests.
}

TEST(MD5, EncodeAndDecodeAreLeastSignificantByteFirst) {
  const std::uint8_t bytes[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
  std::uint32_t words[2];
  Decode(words, bytes, 8);
  EXPECT_EQ(words[0], 0x67452301u);
  EXPECT_EQ(words[1], 0xefcdab89u);
  std::uint8_t back[8];
  Encode(back, words, 8);
  EXPECT_EQ(std::memcmp(back, bytes, 8), 0);
}

}  // namespace
