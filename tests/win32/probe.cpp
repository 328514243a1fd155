// probe: what the end-to-end test does on the Windows side, as another program would.
//   probe hold PATH   opens the file for reading with no sharing, says "held" and keeps it open
//                     for a minute or until it is ended;
//   probe box         prints the title and the text of the message box in the foreground;
//   probe reason N    prints the system's text for error code N, as the program quotes it;
//   probe names W...  prints the name that Active Accessibility gives each window W (a
//                     number), one a line, as a screen reader would ask for it.
#include <windows.h>
// After windows.h, which they need; initguid.h first defines the interfaces' ids here.
#include <initguid.h>
#include <oleacc.h>

#include <cstdint>
#include <cstdio>

#include "platform/Errors.h"
#include "platform/Process.h"
#include "platform/win32/Text.h"

int main(int argc, char* argv[]) {
  const auto arguments = ProgramArguments(argc, argv);
  if (arguments.size() == 2 && arguments[0] == "hold") {
    HANDLE file = ::CreateFileW(Wide(arguments[1]).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::puts("held");
    std::fflush(stdout);
    ::Sleep(60'000);
    ::CloseHandle(file);
    return 0;
  }
  if (arguments.size() == 1 && arguments[0] == "box") {
    HWND box = ::GetForegroundWindow();
    wchar_t kind[16] = {};
    ::GetClassNameW(box, kind, 16);
    if (std::wstring_view(kind) != L"#32770") return 1;
    std::printf("%s\n%s\n", WindowText(box).c_str(), WindowText(::GetDlgItem(box, 0xFFFF)).c_str());
    return 0;
  }
  if (arguments.size() == 2 && arguments[0] == "reason") {
    std::printf("%s\n", ReasonText(std::stoul(arguments[1])).c_str());
    return 0;
  }
  if (arguments.size() >= 2 && arguments[0] == "names") {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (std::size_t i = 1; i < arguments.size(); i++) {
      const auto window =
          reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(arguments[i])));
      IAccessible* object = nullptr;
      BSTR name = nullptr;
      VARIANT self{};
      self.vt = VT_I4;
      self.lVal = CHILDID_SELF;
      HRESULT found = ::AccessibleObjectFromWindow(window, OBJID_CLIENT, IID_IAccessible,
                                                   reinterpret_cast<void**>(&object));
      if (SUCCEEDED(found)) found = object->get_accName(self, &name);
      if (found == S_OK) {
        std::printf("%s\n", Utf8(name).c_str());
        ::SysFreeString(name);
      } else {
        std::printf("(none: %08lx)\n", static_cast<unsigned long>(found));
      }
      if (object) object->Release();
    }
    ::CoUninitialize();
    return 0;
  }
  return 2;
}
