// The file stream on POSIX: read-only, never created, never blocking at open, locked
// exclusively for its lifetime, refused while a writer has the file open, and checked on every
// read for a change since the open.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Streams.h"

static_assert(sizeof(off_t) == 8, "files over 2 GiB need a 64-bit off_t (_FILE_OFFSET_BITS=64)");

namespace {

// What tells one version of a file from another: where it lives, its size, and when its data
// and its entry last changed (kept to the nanosecond; kernels before 6.13 stamp them only once
// per clock tick).
struct Stamp {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified, changed;
};

bool operator==(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const Stamp& a, const Stamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified == b.modified && a.changed == b.changed;
}

Stamp StampOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// Why a file of this kind is refused: only regular files are digested.
int KindError(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  return S_ISDIR(mode) ? EISDIR : EOPNOTSUPP;
}

// Whether another open of the file may write to it, as far as the system can tell: a read lease
// is refused (EAGAIN) while any writer has the file open. Only the owner and root may take one;
// elsewhere, and where leases are not supported, the answer is "no writer seen".
int WriterError(int handle) {
  // A writer opening the file while the lease is held makes the kernel break it with SIGIO,
  // which ends a process by default. So the signal is ignored while the lease is held, and only
  // then: an ignored signal would otherwise stay so for the rest of the run and in every program
  // started from it. A SIGIO raised while ignored is discarded, and none comes once the lease is
  // given back. A handler that someone installed is left in place.
  struct sigaction previous {};
  const bool ignoring =
      ::sigaction(SIGIO, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL;
  if (ignoring) ::signal(SIGIO, SIG_IGN);
  int error = 0;
  if (::fcntl(handle, F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(handle, F_SETLEASE, F_UNLCK);
  } else if (errno == EAGAIN) {
    error = EAGAIN;
  }
  if (ignoring) ::sigaction(SIGIO, &previous, nullptr);
  return error;
}

// Opens a regular file for reading and locks it; returns the descriptor, or -1 with errno set.
int OpenLocked(const std::string& fileName, struct stat& info) {
  // Refuse other kinds before opening: opening a device can have effects of its own.
  if (::stat(fileName.c_str(), &info) != 0) return -1;
  if ((errno = KindError(info.st_mode))) return -1;

  // O_NONBLOCK: should the name have been swapped for a FIFO since, the open must not wait for
  // a writer. Once the file is known to be regular it is cleared again.
  const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (handle < 0) return -1;

  int error = ::fstat(handle, &info) != 0 ? errno : KindError(info.st_mode);
  if (error == 0 && ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error == 0) {
    int locked;
    do locked = ::flock(handle, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    // A file system without locks (EOPNOTSUPP, ENOLCK, ...) is read unlocked.
    if (locked != 0 && errno == EWOULDBLOCK) error = errno;
  }
  if (error == 0) error = WriterError(handle);
  // The size and times now, after the lock: a writer that finished before it is no change.
  if (error == 0 && ::fstat(handle, &info) != 0) error = errno;
  if (error != 0) {
    ::close(handle);
    errno = error;
    return -1;
  }
  return handle;
}

}  // namespace

struct TFileStream::Handle {
  int descriptor;
  Stamp opened;
};

TFileStream::TFileStream(const std::string& fileName)
    : fullName_(ExpandFileName(fileName)),
      ahead_(std::make_unique_for_overwrite<std::uint8_t[]>(kReadAhead)),
      handle_(std::make_unique<Handle>()) {  // both before the open: nothing left to leak
  struct stat info;
  handle_->descriptor = OpenLocked(fileName, info);
  if (handle_->descriptor < 0) OpenFailed(ReasonText(errno));
  handle_->opened = StampOf(info);
}

TFileStream::~TFileStream() {
  ::close(handle_->descriptor);
}  // closing also drops the lock

std::uint64_t TFileStream::Size() {
  struct stat info;
  if (::fstat(handle_->descriptor, &info) != 0) ReadFailed(ReasonText(errno));
  return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t TFileStream::FilePosition() {
  const off_t position = ::lseek(handle_->descriptor, 0, SEEK_CUR);
  if (position < 0) ReadFailed(ReasonText(errno));
  return static_cast<std::uint64_t>(position);
}

void TFileStream::FileSeek(std::uint64_t position) {
  if (::lseek(handle_->descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
    ReadFailed(ReasonText(errno));
  }
}

std::size_t TFileStream::FileRead(std::uint8_t* buffer, std::size_t count) {
  ssize_t got;
  do got = ::read(handle_->descriptor, buffer, count);
  while (got < 0 && errno == EINTR);
  if (got < 0) ReadFailed(ReasonText(errno));

  // After the read, so that the bytes just read are covered: a file that grew, shrank or was
  // written to since the open is not the file that was opened. One fstat per read-ahead.
  struct stat info;
  if (::fstat(handle_->descriptor, &info) != 0) ReadFailed(ReasonText(errno));
  if (!(StampOf(info) == handle_->opened)) {
    ReadFailed(kChanged);
  }
  return static_cast<std::size_t>(got);
}
