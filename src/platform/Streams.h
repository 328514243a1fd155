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

// The system failed a read or seek of an open file: Cannot read file "<full name>". <reason>
class EReadError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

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
};

// A regular file opened for reading only, and held exclusively while the stream lives: other
// opens that lock it (another Kestrum, flock(1)) are refused until the stream is destroyed.
class TFileStream final : public TStream {
 public:
  // Raises EFOpenError when the name is not an existing regular file or cannot be opened.
  explicit TFileStream(const std::string& fileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::uint64_t Size() override;
  std::uint64_t Position() override;
  void Seek(std::uint64_t position) override;
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override;

 private:
  // Reading ahead in pieces much larger than the callers' saves most of the system calls;
  // 128 KiB still sits in the second-level cache.
  static constexpr std::size_t kReadAhead = 128 * 1024;

  std::string fullName_;  // for messages
  int handle_;
  std::unique_ptr<std::uint8_t[]> ahead_;
  std::size_t aheadNext_ = 0;  // ahead_[aheadNext_, aheadEnd_) is read but not yet handed out
  std::size_t aheadEnd_ = 0;
};
