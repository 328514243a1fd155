// What the file stream does the same on every system: its error messages, and reading ahead:
// the file is read in large pieces and handed out in whatever pieces the caller asks for.
#include "platform/Streams.h"

#include <algorithm>
#include <cstring>

std::uint64_t TFileStream::Position() {
  return FilePosition() - (aheadEnd_ - aheadNext_);
}

void TFileStream::Seek(std::uint64_t position) {
  FileSeek(position);
  aheadNext_ = aheadEnd_ = 0;
}

std::size_t TFileStream::Read(std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    if (aheadNext_ == aheadEnd_) {
      aheadNext_ = aheadEnd_ = 0;  // nothing stale is handed out should the read fail
      aheadEnd_ = FileRead(ahead_.get(), kReadAhead);
      if (aheadEnd_ == 0) break;
    }
    const std::size_t part = std::min(count - done, aheadEnd_ - aheadNext_);
    std::memcpy(buffer + done, ahead_.get() + aheadNext_, part);
    aheadNext_ += part;
    done += part;
  }
  return done;
}

void TFileStream::OpenFailed(const std::string& reason) const {
  throw EFOpenError("Cannot open file \"" + fullName_ + "\". " + reason);
}

void TFileStream::ReadFailed(const std::string& reason) const {
  throw ReadError(fullName_, reason);
}

EReadError ReadError(const std::string& fullName, const std::string& reason) {
  return EReadError("Cannot read file \"" + fullName + "\". " + reason);
}
