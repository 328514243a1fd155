// The file stream on POSIX: read-only, never created, never blocking at open, locked
// exclusively for its lifetime, read ahead in large pieces.
#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Files.h"

namespace {

// The system's text for an error code, without trailing blanks, line breaks and full stops.
std::string ReasonText(int error) {
  std::string text = std::strerror(error);
  const auto end = text.find_last_not_of(" \t\r\n.");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

template <class Error>
[[noreturn]] void Raise(const char* verb, const std::string& fullName, int error) {
  throw Error("Cannot " + std::string(verb) + " file \"" + fullName + "\". " + ReasonText(error));
}

// Why a file of this kind is refused: only regular files are digested.
int KindError(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : EOPNOTSUPP;
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName) : fullName_(ExpandFileName(fileName)) {
  // Refuse other kinds before opening: opening a device can have effects of its own.
  struct stat info;
  if (::stat(fileName.c_str(), &info) != 0) Raise<EFOpenError>("open", fullName_, errno);
  if (int error = KindError(info.st_mode)) Raise<EFOpenError>("open", fullName_, error);

  // O_NONBLOCK: should the name have been swapped for a FIFO since, the open must not wait
  // for a writer. It has no effect on the reads of a regular file.
  handle_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (handle_ < 0) Raise<EFOpenError>("open", fullName_, errno);

  int error = ::fstat(handle_, &info) != 0 ? errno : KindError(info.st_mode);
  if (error == 0) {
    int locked;
    do locked = ::flock(handle_, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    // A file system without locks (EOPNOTSUPP, ENOLCK, ...) is read unlocked.
    if (locked != 0 && errno == EWOULDBLOCK) error = errno;
  }
  if (error != 0) {
    ::close(handle_);
    Raise<EFOpenError>("open", fullName_, error);
  }
  ahead_ = std::make_unique_for_overwrite<std::uint8_t[]>(kReadAhead);
}

TFileStream::~TFileStream() {
  ::close(handle_);
}  // closing also drops the lock

std::uint64_t TFileStream::Size() {
  struct stat info;
  if (::fstat(handle_, &info) != 0) Raise<EReadError>("read", fullName_, errno);
  return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t TFileStream::Position() {
  const off_t position = ::lseek(handle_, 0, SEEK_CUR);
  if (position < 0) Raise<EReadError>("read", fullName_, errno);
  return static_cast<std::uint64_t>(position) - (aheadEnd_ - aheadNext_);
}

void TFileStream::Seek(std::uint64_t position) {
  if (::lseek(handle_, static_cast<off_t>(position), SEEK_SET) < 0) {
    Raise<EReadError>("read", fullName_, errno);
  }
  aheadNext_ = aheadEnd_ = 0;
}

std::size_t TFileStream::Read(std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (aheadNext_ == aheadEnd_) {
      ssize_t got;
      do got = ::read(handle_, ahead_.get(), kReadAhead);
      while (got < 0 && errno == EINTR);
      if (got < 0) Raise<EReadError>("read", fullName_, errno);
      aheadNext_ = 0;
      aheadEnd_ = static_cast<std::size_t>(got);
      if (got == 0) break;
    }
    const std::size_t part = std::min(count - done, aheadEnd_ - aheadNext_);
    std::memcpy(buffer + done, ahead_.get() + aheadNext_, part);
    aheadNext_ += part;
    done += part;
  }
  return done;
}
