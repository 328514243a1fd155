// DigestFile and the file stream on real files: sizes, names, and every way an open or a read
// can be refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>

#include "platform/Files.h"
#include "support.h"

namespace {

// Counts the reads that DigestStream makes of the stream it wraps.
struct CountingStream : TStream {
  TStream& inner;
  int reads = 0;
  explicit CountingStream(TStream& stream) : inner(stream) {}
  std::uint64_t Size() override { return inner.Size(); }
  std::uint64_t Position() override { return inner.Position(); }
  void Seek(std::uint64_t to) override { inner.Seek(to); }
  std::string Name() const override { return inner.Name(); }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    reads++;
    return inner.Read(buffer, count);
  }
};

// Reads of 4096 bytes, and one that delivers nothing at the end: a size may be stale.
TEST(DigestFile, SizesAroundTheReadLength) {
  const struct {
    std::size_t size;
    int reads;
  } cases[] = {{0, 1}, {1, 2}, {4095, 2}, {4096, 2}, {4097, 3}, {8192, 3}, {300000, 75}};
  ScratchDir dir;
  for (const auto& test : cases) {
    const auto file = dir / (std::to_string(test.size) + ".bin");
    WriteFile(file, Pattern(test.size));
    TDigest digest;
    {
      TFileStream stream(file);
      CountingStream counting(stream);
      DigestStream(counting, digest);
      EXPECT_EQ(Hex(digest), Md5sum(file)) << test.size;
      EXPECT_EQ(counting.reads, test.reads) << test.size;
    }
    DigestFile(file, digest);
    EXPECT_EQ(Hex(digest), Md5sum(file)) << test.size;
  }
}

TEST(DigestFile, FileStreamSeeksAndReportsItsPosition) {
  ScratchDir dir;
  WriteFile(dir / "f", Pattern(200000));
  TFileStream stream(dir / "f");
  std::uint8_t buffer[10];
  stream.Seek(150000);
  ASSERT_EQ(stream.Read(buffer, 10), 10u);
  EXPECT_EQ(buffer[0], 150000 % 251);
  EXPECT_EQ(stream.Position(), 150010u);
  EXPECT_EQ(stream.Size(), 200000u);

  TDigest digest;
  DigestStream(stream, digest);
  EXPECT_EQ(Hex(digest), Md5sum(dir / "f"));
  EXPECT_EQ(stream.Position(), 150010u);
  ASSERT_EQ(stream.Read(buffer, 10), 10u);  // reading goes on from where it was
  EXPECT_EQ(buffer[0], 150010 % 251);
}

TEST(DigestFile, NamesAbsoluteRelativeAndChinese) {
  ScratchDir dir;
  const std::string chinese = "校验 文件(1).bin";
  WriteFile(dir / chinese, Pattern(5000));
  const std::string expected = Md5sum(dir / chinese);
  TDigest digest;
  DigestFile(dir / chinese, digest);
  EXPECT_EQ(Hex(digest), expected);

  CurrentDirectory inside(dir.path());
  std::filesystem::create_directory("sub");
  DigestFile("./sub/../" + chinese, digest);
  EXPECT_EQ(Hex(digest), expected);
}

TEST(DigestFile, RefusedOpensSayWhyWithTheFullName) {
  ScratchDir dir;
  const std::string base = dir.path().string();
  WriteFile(dir / "held", Pattern(100));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "folder", dir / "link-to-folder");

  TFileStream holder(dir / "held");  // another open holds the file
  WriteFile(dir / "being-written", Pattern(100));
  const int writer = ::open((dir / "being-written").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {base + "/missing.bin",
       "Cannot open file \"" + base + "/missing.bin\". No such file or directory"},
      {base + "/folder/./../缺少的文件",
       "Cannot open file \"" + base + "/缺少的文件\". No such file or directory"},
      {base + "/folder", "Cannot open file \"" + base + "/folder\". Is a directory"},
      {base + "/link-to-folder",
       "Cannot open file \"" + base + "/link-to-folder\". Is a directory"},
      {base + "/fifo", "Cannot open file \"" + base + "/fifo\". Operation not supported"},
      {"/dev/null", "Cannot open file \"/dev/null\". Operation not supported"},
      {base + "/held", "Cannot open file \"" + base + "/held\". Resource temporarily unavailable"},
      // Open for writing elsewhere: the system tells the file's owner (the test made it).
      {base + "/being-written",
       "Cannot open file \"" + base + "/being-written\". Resource temporarily unavailable"},
  };
  for (const auto& test : cases) EXPECT_EQ(OpenError(test.name), test.message) << test.name;
  ::close(writer);
  EXPECT_EQ(OpenError(base + "/being-written"), "no error") << "once the writer has closed it";
}

// Another program changes the file through its own descriptor between two reads of the
// stream. Whatever the change, no digest comes out: the bytes read would be of no one version.
TEST(DigestFile, FileThatChangesWhileReadIsAnError) {
  constexpr std::size_t kSize = 2 * 128 * 1024;  // two read-aheads, a multiple of 4096
  const struct {
    const char* what;
    std::function<void(int)> change;
  } cases[] = {
      {"truncated", [](int fd) { ASSERT_EQ(::ftruncate(fd, 1000), 0); }},
      {"truncated to 0 and grown back",
       [](int fd) {
         ASSERT_EQ(::ftruncate(fd, 0), 0);
         const auto bytes = Pattern(kSize);
         ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(kSize));
       }},
      {"overwritten in place", [](int fd) { ASSERT_EQ(::pwrite(fd, "changed", 7, 200000), 7); }},
      {"appended to", [](int fd) { ASSERT_EQ(::pwrite(fd, "more", 4, kSize), 4); }},
  };
  ScratchDir dir;
  const auto file = dir / "changing.bin";
  for (const auto& test : cases) {
    WriteFile(file, Pattern(kSize));
    // Times well in the past: any write now moves them, however coarse the clock.
    const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), past, 0), 0);

    TFileStream stream(file);
    struct AfterFirstRead : CountingStream {
      std::function<void()> act;
      using CountingStream::CountingStream;
      std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
        const std::size_t n = CountingStream::Read(buffer, count);
        if (reads == 1) act();
        return n;
      }
    } changing(stream);
    changing.act = [&] {
      const int writer = ::open(file.c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      test.change(writer);
      ::close(writer);
    };
    TDigest digest;
    digest.fill(0xaa);
    try {
      DigestStream(changing, digest);
      ADD_FAILURE() << test.what << ": no error";
    } catch (const EReadError& error) {
      EXPECT_EQ(error.what(),
                "Cannot read file \"" + file.string() + "\". The file changed while it was read")
          << test.what;
    }
    EXPECT_TRUE(std::all_of(digest.begin(), digest.end(), [](auto b) { return b == 0xaa; }))
        << test.what;
  }
}

// Files under /proc say they are empty and never change their times, yet have content: they
// are digested as before. (Not a file of this process's own: an emulator such as QEMU's
// user mode shows the process another text of those than it shows md5sum.)
TEST(DigestFile, FilesWhoseStampsNeverMoveAreDigested) {
  const std::string version = "/proc/version";
  TDigest digest;
  DigestFile(version, digest);
  EXPECT_EQ(Hex(digest), Md5sum(version));
  EXPECT_NE(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e") << "not the empty message";
}

// The open file's flags, as the system reports them for each descriptor of this process.
std::vector<int> FlagsOfOpensOf(const std::filesystem::path& file) {
  std::vector<int> flags;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry, error) != file) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    while (info >> key && key != "flags:") info.ignore(1 << 20, '\n');
    info >> std::oct >> flags.emplace_back();
  }
  return flags;
}

TEST(DigestFile, OpenFileIsReadOnlyBlockingAndNotInherited) {
  ScratchDir dir;
  WriteFile(dir / "f", Pattern(10));
  TFileStream stream(dir / "f");
  const auto flags = FlagsOfOpensOf(dir / "f");
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0] & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(flags[0] & O_NONBLOCK, 0);
  EXPECT_EQ(flags[0] & O_CLOEXEC, O_CLOEXEC);
}

void CountSignal(int) {}

// Asking whether a writer has the file open leaves SIGIO as it found it, whether the answer is
// no (a digest) or yes (a refused open): an ignored signal would stay ignored in every program
// started from this one.
TEST(DigestFile, SigioIsLeftAsItWas) {
  ScratchDir dir;
  WriteFile(dir / "f", Pattern(10));
  struct sigaction saved {};
  ::sigaction(SIGIO, nullptr, &saved);
  for (const auto disposition : {SIG_DFL, SIG_IGN, &CountSignal}) {
    ::signal(SIGIO, disposition);
    TDigest digest;
    DigestFile(dir / "f", digest);
    struct sigaction now {};
    ::sigaction(SIGIO, nullptr, &now);
    EXPECT_EQ(now.sa_handler, disposition) << "after a digest";

    const int writer = ::open((dir / "f").c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    EXPECT_THROW(DigestFile(dir / "f", digest), EFOpenError);
    ::close(writer);
    ::sigaction(SIGIO, nullptr, &now);
    EXPECT_EQ(now.sa_handler, disposition) << "after a refused open";
  }
  ::sigaction(SIGIO, &saved, nullptr);
}

TEST(DigestFile, RelativeNameIsExpandedInTheMessage) {
  ScratchDir dir;
  CurrentDirectory inside(dir.path());
  EXPECT_EQ(OpenError("a/../b/./missing"), "Cannot open file \"" + dir.path().string() +
                                               "/b/missing\". No such file or directory");
}

TEST(DigestFile, LockIsReleasedWhenTheStreamIsFreed) {
  ScratchDir dir;
  WriteFile(dir / "f", Pattern(10));
  TDigest digest;
  DigestFile(dir / "f", digest);
  DigestFile(dir / "f", digest);  // the first call's stream is gone, and its lock with it
  { TFileStream holder(dir / "f"); }
  EXPECT_NO_THROW(DigestFile(dir / "f", digest));
}

// The kernel fails every read of an unmapped address in /proc/self/mem with EIO: a real file
// whose reads fail.
TEST(DigestFile, FailedReadIsAnErrorNotADigest) {
  TDigest digest;
  digest.fill(0xaa);
  try {
    DigestFile("/proc/self/mem", digest);
    FAIL() << "no error";
  } catch (const EReadError& error) {
    EXPECT_STREQ(error.what(), "Cannot read file \"/proc/self/mem\". Input/output error");
  }
  EXPECT_TRUE(std::all_of(digest.begin(), digest.end(), [](auto b) { return b == 0xaa; }));
}

TEST(FileQueries, OnlyRegularFilesExist) {
  ScratchDir dir;
  WriteFile(dir / "f", Pattern(3));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "f", dir / "link");
  const struct {
    std::string name;
    bool exists;
    std::optional<std::uint64_t> size;
  } cases[] = {
      {(dir / "f").string(), true, 3},
      {(dir / "link").string(), true, 3},
      {dir.path().string(), false, {}},
      {(dir / "fifo").string(), false, 0},
      {(dir / "none").string(), false, {}},
      {(dir / "*").string(), false, {}},
      {"", false, {}},
      {"/dev/null", false, 0},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FileExists(test.name), test.exists) << test.name;
    if (test.name != dir.path().string()) {  // a folder's size depends on the file system
      EXPECT_EQ(EntrySize(test.name), test.size) << test.name;
    }
  }
}

}  // namespace
