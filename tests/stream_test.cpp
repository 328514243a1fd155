// DigestStream over streams that move, shrink, grow or fail while they are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "support.h"

namespace {

// A stream over bytes in memory; `afterRead` runs after every read and may change the bytes or
// fail, as another program writing or a failing disk would.
struct ScriptedStream : TStream {
  std::vector<std::uint8_t> bytes;
  std::uint64_t position = 0;
  int reads = 0;
  std::function<void(ScriptedStream&)> afterRead = [](ScriptedStream&) {};

  std::optional<std::uint64_t> sizeSaid;  // a size other than the bytes', as a stale one
  std::uint64_t Size() override { return sizeSaid.value_or(bytes.size()); }
  std::string Name() const override { return "/in/memory"; }
  std::uint64_t Position() override { return position; }
  void Seek(std::uint64_t to) override { position = to; }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    const std::size_t n =
        position < bytes.size() ? std::min<std::uint64_t>(count, bytes.size() - position) : 0;
    if (n != 0) std::memcpy(buffer, bytes.data() + position, n);
    position += n;
    reads++;
    afterRead(*this);
    return n;
  }
};

std::string DigestOfBytes(const std::vector<std::uint8_t>& bytes) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  TDigest digest;
  MD5Final(digest, context);
  return Hex(digest);
}

TEST(DigestStream, StartsAtTheFirstByteAndRestoresThePosition) {
  ScriptedStream stream;
  stream.bytes = Pattern(10000);
  stream.position = 1234;
  TDigest digest;
  DigestStream(stream, digest);
  EXPECT_EQ(Hex(digest), DigestOfBytes(stream.bytes));
  EXPECT_EQ(stream.position, 1234u);
}

// Every byte the stream delivers is digested, up to a read that delivers nothing: a stream that
// grows while read (and raises no error of its own) is digested to its new end, whether or not a
// read ended at its starting size.
TEST(DigestStream, StreamsThatGrowWhileReadAreReadToTheirEnd) {
  const struct {
    const char* what;
    std::size_t size;     // at the start
    int changeAfterRead;  // the read after which the size changes
    std::size_t newSize;
    int reads;
  } cases[] = {
      {"grows, the total passes the size", 5000, 1, 9000, 4},
      {"grows, a read ends at the size", 8192, 1, 10000, 4},
      {"grows once the reads reached the size", 4097, 2, 9000, 5},
      {"exact multiple, unchanged: one empty read ends it", 8192, 99, 8192, 3},
  };
  for (const auto& test : cases) {
    const auto full = Pattern(std::max(test.size, test.newSize));
    ScriptedStream stream;
    stream.bytes.assign(full.begin(), full.begin() + test.size);
    stream.afterRead = [&](ScriptedStream& s) {
      if (s.reads == test.changeAfterRead)
        s.bytes.assign(full.begin(), full.begin() + test.newSize);
    };
    TDigest digest;
    DigestStream(stream, digest);
    EXPECT_EQ(Hex(digest), DigestOfBytes({full.begin(), full.begin() + test.newSize})) << test.what;
    EXPECT_EQ(stream.reads, test.reads) << test.what;
  }
}

// A size that says less than the stream holds (stale, as a network share's can be) never gives
// the code of the first bytes only, whether or not it is a multiple of the reads' 4096 bytes.
TEST(DigestStream, DeliveringMoreThanItsSizeIsDigestedWhole) {
  const struct {
    std::size_t sizeSaid, held;
  } cases[] = {{102400, 307200}, {100000, 300000}, {4096, 4097}, {1, 4096}};
  for (const auto& test : cases) {
    ScriptedStream stream;
    stream.bytes = Pattern(test.held);
    stream.sizeSaid = test.sizeSaid;
    TDigest digest;
    DigestStream(stream, digest);
    EXPECT_EQ(Hex(digest), DigestOfBytes(stream.bytes)) << test.sizeSaid << " of " << test.held;
  }
}

// A stream that delivers nothing before its starting size (it shrank, or its size was never
// true, as a network share's stale one) gets no digest: the bytes it lacks were never read.
TEST(DigestStream, EndingBeforeItsSizeIsAnError) {
  const struct {
    const char* what;
    std::size_t size, held;  // the size it says at the start; the bytes it delivers
    int shrinkAfterRead;     // 0: it says the size throughout
  } cases[] = {
      {"shrinks after the first read", 10000, 5000, 1},
      {"a size that was never true", 1 << 20, 600 << 10, 0},
      {"one byte short", 4097, 4096, 0},
      {"nothing at all", 10, 0, 0},
  };
  for (const auto& test : cases) {
    ScriptedStream stream;
    stream.bytes = Pattern(test.size);
    stream.position = 5;
    if (test.shrinkAfterRead) {
      stream.afterRead = [&](ScriptedStream& s) {
        if (s.reads == test.shrinkAfterRead) s.bytes.resize(test.held);
      };
    } else {
      stream.bytes.resize(test.held);
      stream.sizeSaid = test.size;
    }
    TDigest digest;
    digest.fill(0xaa);
    try {
      DigestStream(stream, digest);
      ADD_FAILURE() << test.what << ": no error";
    } catch (const EReadError& error) {
      EXPECT_STREQ(error.what(),
                   "Cannot read file \"/in/memory\". The file ended before the size it had when "
                   "its reading began")
          << test.what;
    }
    EXPECT_EQ(stream.position, 5u) << test.what;
    EXPECT_TRUE(std::all_of(digest.begin(), digest.end(), [](auto b) { return b == 0xaa; }))
        << test.what;
  }
}

// A stream that says its size is 0 yet holds bytes (as files under /proc do) is read to its end.
TEST(DigestStream, SizeOfZeroIsReadToTheEnd) {
  ScriptedStream stream;
  stream.bytes = Pattern(9000);
  stream.sizeSaid = 0;
  TDigest digest;
  DigestStream(stream, digest);
  EXPECT_EQ(Hex(digest), DigestOfBytes(stream.bytes));
}

TEST(DigestStream, FailedReadWritesNoDigestAndRestoresThePosition) {
  ScriptedStream stream;
  stream.bytes = Pattern(20000);
  stream.position = 777;
  stream.afterRead = [](ScriptedStream& s) {
    if (s.reads == 2) throw EReadError("Cannot read file \"/x\". Input/output error");
  };
  TDigest digest;
  digest.fill(0xaa);
  EXPECT_THROW(DigestStream(stream, digest), EReadError);
  EXPECT_EQ(stream.position, 777u);
  EXPECT_TRUE(std::all_of(digest.begin(), digest.end(), [](auto b) { return b == 0xaa; }));
}

}  // namespace
