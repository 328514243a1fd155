// The file stream on Win32: a file on disk opened for reading with no sharing, so that while
// the stream lives nobody else can open it to read, write or delete, and it cannot change; and
// where something still wrote to it (a share whose server ignores share modes), its end is
// taken only when its size and last write are still those of the open.
#include <windows.h>

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/win32/Text.h"

namespace {

// What tells one version of an open file from another where Windows keeps no change time.
struct Stamp {
  std::uint64_t size;
  FILETIME written;
};

bool operator==(const Stamp& a, const Stamp& b) {
  return a.size == b.size && ::CompareFileTime(&a.written, &b.written) == 0;
}

bool StampOf(HANDLE file, Stamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return false;
  stamp = {(std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow, info.ftLastWriteTime};
  return true;
}

}  // namespace

struct TFileStream::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  Stamp opened{};
};

TFileStream::TFileStream(const std::string& fileName)
    : fullName_(ExpandFileName(fileName)),
      ahead_(std::make_unique_for_overwrite<std::uint8_t[]>(kReadAhead)),
      handle_(std::make_unique<Handle>()) {  // both before the open: nothing left to leak
  // No sharing: refused while anyone else has the file open, and nobody else can open it now.
  handle_->file =
      ::CreateFileW(SystemName(Wide(fullName_)).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle_->file == INVALID_HANDLE_VALUE) OpenFailed(ReasonText(::GetLastError()));
  // Only files on disk: a device (NUL, CON, \\.\...) or a pipe is refused before any read.
  if (::GetFileType(handle_->file) != FILE_TYPE_DISK) {
    ::CloseHandle(handle_->file);
    OpenFailed(ReasonText(ERROR_NOT_SUPPORTED));
  }
  if (!StampOf(handle_->file, handle_->opened)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(handle_->file);
    OpenFailed(ReasonText(error));
  }
}

TFileStream::~TFileStream() {
  ::CloseHandle(handle_->file);
}

std::uint64_t TFileStream::Size() {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(handle_->file, &size)) ReadFailed(ReasonText(::GetLastError()));
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::uint64_t TFileStream::FilePosition() {
  LARGE_INTEGER position;
  if (!::SetFilePointerEx(handle_->file, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
    ReadFailed(ReasonText(::GetLastError()));
  }
  return static_cast<std::uint64_t>(position.QuadPart);
}

void TFileStream::FileSeek(std::uint64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!::SetFilePointerEx(handle_->file, to, nullptr, FILE_BEGIN)) {
    ReadFailed(ReasonText(::GetLastError()));
  }
}

std::size_t TFileStream::FileRead(std::uint8_t* buffer, std::size_t count) {
  DWORD got = 0;
  if (!::ReadFile(handle_->file, buffer, static_cast<DWORD>(count), &got, nullptr)) {
    ReadFailed(ReasonText(::GetLastError()));
  }
  // At the end, once per file: the bytes read were the opened file's only while its size and
  // last write stayed (bytes past the size at the open were then hidden by a stale size, as a
  // network share's, not added by a writer).
  if (got == 0) {
    Stamp now;
    if (!StampOf(handle_->file, now)) ReadFailed(ReasonText(::GetLastError()));
    if (!(now == handle_->opened)) ReadFailed(kChanged);
  }
  return got;
}
