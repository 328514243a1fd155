// What the desktop framework does the same way on every system: the one application object,
// and a click run inside the error box's dispatch.
#include "platform/Desktop.h"

namespace {

TApplication theApplication;

}  // namespace

TApplication* const Application = &theApplication;

void TButton::Click() {
  Dispatch([this] {
    if (click_) click_();
  });
}
