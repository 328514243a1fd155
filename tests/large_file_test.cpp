// Lengths too large for the quick tests: a file over 4 GiB is digested whole, with no size,
// position or total wrapping at 32 bits (the file is sparse, so it costs no disk space, only the
// time to read it); one update of half a GiB carries its length into the count's high word.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support.h"

TEST(LargeFile, OverFourGiBIsDigestedWhole) {
  ScratchDir dir;
  const auto file = dir / "large.bin";
  const std::uint64_t size = (std::uint64_t{1} << 32) + 4096 + 7;
  {
    std::ofstream out(file, std::ios::binary);
    out.write("head", 4);
    out.seekp(static_cast<std::streamoff>(size - 4));
    out.write("tail", 4);
    ASSERT_TRUE(out.good());
  }
  ASSERT_EQ(std::filesystem::file_size(file), size);
  const std::string expected = Md5sum(file);  // before the stream shuts others out on Windows

  TFileStream stream(Utf8(file));
  EXPECT_EQ(stream.Size(), size);
  TDigest digest;
  DigestStream(stream, digest);
  EXPECT_EQ(stream.Position(), 0u);
  EXPECT_EQ(Hex(digest), expected);
}

TEST(LargeUpdate, LengthOf2To29BytesCarriesIntoTheHighWord) {
  TMD5Context context;
  MD5Init(context);
  std::vector<std::uint8_t> big(std::size_t{1} << 29);
  MD5Update(context, big.data(), static_cast<std::uint32_t>(big.size()));
  EXPECT_EQ(context.count, (std::array<std::uint32_t, 2>{0, 1}));
}
