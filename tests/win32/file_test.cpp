// DigestFile, the file stream and the file queries on Windows: what differs from POSIX. The
// open allows no sharing, so the system itself keeps every other open out while it lasts.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "platform/Files.h"
#include "support.h"
#include "win32/system_text.h"

namespace {

// Another open of the file, as another program would make it; closed with the object.
struct Open {
  HANDLE handle;
  Open(const std::filesystem::path& file, DWORD access, DWORD share)
      : handle(::CreateFileW(file.c_str(), access, share, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~Open() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  bool ok() const { return handle != INVALID_HANDLE_VALUE; }
};

std::string Refused(const std::filesystem::path& file, DWORD error) {
  return "Cannot open file \"" + Utf8(file) + "\". " + SystemText(error);
}

TEST(WindowsFile, OpensThatShareAreRefusedBothWays) {
  ScratchDir dir;
  for (const char* name : {"held", "written", "ours"}) WriteFile(dir / name, Pattern(100));
  const std::string all = Utf8(dir / "held");
  {
    Open other(dir / "held", GENERIC_READ, 0);  // another program, no sharing
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(OpenError(all), Refused(dir / "held", ERROR_SHARING_VIOLATION));
  }
  EXPECT_EQ(OpenError(all), "no error") << "once the other open is closed";
  {
    // Open for writing elsewhere, read sharing allowed: our open shares nothing, so it fails.
    Open writer(dir / "written", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer.ok());
    EXPECT_EQ(OpenError(Utf8(dir / "written")), Refused(dir / "written", ERROR_SHARING_VIOLATION));
  }
  {
    // While our stream holds the file, every other open is refused, however much it shares.
    TFileStream ours(Utf8(dir / "ours"));
    EXPECT_EQ(OpenError(Utf8(dir / "ours")), Refused(dir / "ours", ERROR_SHARING_VIOLATION));
    for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}, DWORD{DELETE}}) {
      Open other(dir / "ours", access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
      EXPECT_FALSE(other.ok()) << access;
      EXPECT_EQ(::GetLastError(), DWORD{ERROR_SHARING_VIOLATION}) << access;
    }
  }
  EXPECT_TRUE(Open(dir / "ours", GENERIC_WRITE, 0).ok()) << "the stream's open is closed";
}

TEST(WindowsFile, WhatIsNoFileOnDiskIsRefused) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "folder");
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {Utf8(dir / "missing.bin"), Refused(dir / "missing.bin", ERROR_FILE_NOT_FOUND)},
      {Utf8(dir / "缺少的文件"), Refused(dir / "缺少的文件", ERROR_FILE_NOT_FOUND)},
      {Utf8(dir / "no folder" / "x"), Refused(dir / "no folder" / "x", ERROR_PATH_NOT_FOUND)},
      {Utf8(dir / "folder"), Refused(dir / "folder", ERROR_ACCESS_DENIED)},
      {"NUL", "Cannot open file \"\\\\.\\NUL\". " + SystemText(ERROR_NOT_SUPPORTED)},
  };
  for (const auto& test : cases) EXPECT_EQ(OpenError(test.name), test.message) << test.name;
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.bin")) << "the open creates nothing";
}

TEST(WindowsFile, ChineseAndLongNamesAreDigested) {
  ScratchDir dir;
  // Deep enough that the full name passes 260 characters.
  std::filesystem::path deep = dir.path();
  while (deep.native().size() < 300) deep /= L"a folder with a long name";
  std::filesystem::create_directories(deep);
  const std::filesystem::path files[] = {dir / "校验 文件(1).bin", deep / PathOf("校验.bin")};
  for (const auto& file : files) {
    WriteFile(file, Pattern(300000));
    TDigest digest;
    DigestFile(Utf8(file), digest);
    EXPECT_EQ(Hex(digest), Md5sum(file)) << Utf8(file);
    EXPECT_TRUE(FileExists(Utf8(file))) << Utf8(file);
    EXPECT_EQ(EntrySize(Utf8(file)), 300000u) << Utf8(file);
  }
  EXPECT_GT(Utf8(files[1]).size(), 260u);
  EXPECT_EQ(OpenError(Utf8(deep / "missing")), Refused(deep / "missing", ERROR_FILE_NOT_FOUND));

  CurrentDirectory inside(dir.path());
  TDigest digest;
  DigestFile(".\\校验 文件(1).bin", digest);
  EXPECT_EQ(Hex(digest), Md5sum(files[0]));
}

TEST(WindowsFile, QueriesFollowTheSystemsSearch) {
  ScratchDir dir;
  WriteFile(dir / "a.bin", Pattern(123));
  std::filesystem::create_directory(dir / "folder");
  const struct {
    std::string name;
    bool exists;
    std::optional<std::uint64_t> size;
  } cases[] = {
      {Utf8(dir / "a.bin"), true, 123},
      {Utf8(dir / "*.bin"), false, 123},  // the first match of a wildcard
      {Utf8(dir / "a.bi?"), false, 123},
      {Utf8(dir / "*.none"), false, {}},
      {Utf8(dir / "missing"), false, {}},
      {Utf8(dir / "folder"), false, 0},
      {"", false, {}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FileExists(test.name), test.exists) << test.name;
    EXPECT_EQ(EntrySize(test.name), test.size) << test.name;
  }
  EXPECT_EQ(ExpandFileName(Utf8(dir / "folder" / ".." / "a.bin")), Utf8(dir / "a.bin"));
}

TEST(WindowsFile, StreamSeeksAndReadsAcrossReadAheads) {
  ScratchDir dir;
  WriteFile(dir / "f", Pattern(300000));
  const std::string expected = Md5sum(dir / "f");  // nobody else can read it while it is open
  TFileStream stream(Utf8(dir / "f"));
  EXPECT_EQ(stream.Size(), 300000u);
  std::uint8_t buffer[10];
  stream.Seek(150000);
  ASSERT_EQ(stream.Read(buffer, 10), 10u);
  EXPECT_EQ(buffer[0], 150000 % 251);
  EXPECT_EQ(stream.Position(), 150010u);
  TDigest digest;
  DigestStream(stream, digest);
  EXPECT_EQ(Hex(digest), expected);
  EXPECT_EQ(stream.Position(), 150010u);
}

}  // namespace
