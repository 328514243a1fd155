// Byte streams: the interface that the digest reads through, the file stream behind it, and
// the errors they raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file could not be opened: Cannot open file "<full name>". <reason>
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// The system failed a read or seek of an open file, the file changed while it was read, or it
// ended before its size: Cannot read file "<full name>". <reason>
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

// The EReadError for a file of this full name, with the reason as the system words it.
EReadError ReadError(const std::string& fullName, const std::string& reason);

class TStream {
 public:
  virtual ~TStream() = default;
  virtual std::uint64_t Size() = 0;
  virtual std::uint64_t Position() = 0;
  // Moves to an absolute position, counted from the beginning.
  virtual void Seek(std::uint64_t position) = 0;
  // Reads up to count bytes and returns how many it delivered: fewer only near the end, 0 at
  // the end.
  virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
  // What the stream reads, as its errors name it: a file's full name.
  virtual std::string Name() const = 0;
};

// A file on disk opened for reading only, never created, and held so that nobody changes it
// while the stream lives: on Windows no other open of it is allowed; on POSIX the file is
// locked (flock) against others that lock, an open for writing elsewhere is refused where the
// system can tell, and a read raises EReadError once the file is seen to have changed since the
// open (identity, size and change times, as finely as the file system stamps them: a clock
// tick on older kernels); on Windows, where a share's server may ignore share modes, its end is
// taken only when the size and last write are still those of the open. A change
// the system can see stops the stream; so does a change of the file's permissions or owner on
// POSIX, which moves its change time. A check code is never made of bytes from two versions
// that the system tells apart.
class TFileStream final : public TStream {
 public:
  // Raises EFOpenError when the name is not an existing file on disk or cannot be opened so.
  explicit TFileStream(const std::string& fileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::uint64_t Size() override;
  std::uint64_t Position() override;
  void Seek(std::uint64_t position) override;
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
  std::string Name() const override { return fullName_; }

 private:
  // Reading ahead in pieces much larger than the callers' saves most of the system calls;
  // 128 KiB still sits in the second-level cache.
  static constexpr std::size_t kReadAhead = 128 * 1024;

  // The open file as the system holds it, and the three calls that each system supplies.
  struct Handle;
  std::uint64_t FilePosition();
  void FileSeek(std::uint64_t position);
  // Reads up to count bytes at the file's position; 0 only at the end.
  std::size_t FileRead(std::uint8_t* buffer, std::size_t count);
  // Raise the stream's errors, naming the file, with the reason as the system words it.
  [[noreturn]] void OpenFailed(const std::string& reason) const;
  [[noreturn]] void ReadFailed(const std::string& reason) const;
  static constexpr char kChanged[] = "The file changed while it was read";

  std::string fullName_;  // for messages
  std::unique_ptr<std::uint8_t[]> ahead_;
  std::unique_ptr<Handle> handle_;
  std::size_t aheadNext_ = 0;  // ahead_[aheadNext_, aheadEnd_) is read but not yet handed out
  std::size_t aheadEnd_ = 0;
};
