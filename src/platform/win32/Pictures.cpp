// Pictures from the program's resources, drawn at the size the layout gives them: from the
// smallest rendering that is at least as large, shrunk with the system's best filter.
#include <windows.h>

#include <algorithm>
#include <cctype>

#include "platform/Backend.h"
#include "platform/win32/Text.h"
#include "platform/win32/Win32Desktop.h"

namespace {

// A picture in the program's resources, named after the layout's resource path: the file name
// without its extension, in capitals (":/kestrum/banner_150.bmp" is BANNER_150).
HBITMAP LoadPicture(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') + 1);
  name.erase(std::min(name.find('.'), name.size()));
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::toupper(c); });
  return static_cast<HBITMAP>(::LoadImageW(::GetModuleHandleW(nullptr), Wide(name).c_str(),
                                           IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

TRect BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  ::GetObjectW(bitmap, sizeof info, &info);
  return {0, 0, info.bmWidth, info.bmHeight};
}

// The picture shrunk to the size with the system's best filter; the same one when it already
// has the size.
HBITMAP Resized(HBITMAP picture, int width, int height) {
  const TRect size = BitmapSize(picture);
  if (size.Width == width && size.Height == height) return picture;
  HDC screen = ::GetDC(nullptr);
  HDC from = ::CreateCompatibleDC(screen), to = ::CreateCompatibleDC(screen);
  HBITMAP resized = ::CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ fromBefore = ::SelectObject(from, picture), toBefore = ::SelectObject(to, resized);
  ::SetStretchBltMode(to, HALFTONE);
  ::SetBrushOrgEx(to, 0, 0, nullptr);
  ::StretchBlt(to, 0, 0, width, height, from, 0, 0, size.Width, size.Height, SRCCOPY);
  ::SelectObject(from, fromBefore);
  ::SelectObject(to, toBefore);
  ::DeleteDC(from);
  ::DeleteDC(to);
  ::ReleaseDC(nullptr, screen);
  ::DeleteObject(picture);
  return resized;
}

}  // namespace

namespace backend {

TRect PictureSize(const std::string& resource) {
  HBITMAP picture = LoadPicture(resource);
  const TRect size = BitmapSize(picture);
  ::DeleteObject(picture);
  return size;
}

void ShowPicture(TImage& image, const std::string& resource, int designedHeight, int width,
                 int height) {
  HBITMAP picture = LoadPicture(PictureAt(resource, designedHeight, height));
  if (!picture) return;
  picture = Resized(picture, width, height);
  // The control hands back the picture it showed before: ours, or a copy it made of ours.
  auto* before = reinterpret_cast<HBITMAP>(::SendMessageW(
      WindowOf(&image), STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture)));
  if (before && before != image.Backend().picture) ::DeleteObject(before);
  if (image.Backend().picture) ::DeleteObject(image.Backend().picture);
  image.Backend().picture = picture;
}

}  // namespace backend
