// What the desktop framework does the same way on every system: the one application object,
// a click run inside the error box's dispatch, and the form's tab order.
#include "platform/Desktop.h"

#include <algorithm>

namespace {

TApplication theApplication;

}  // namespace

TApplication* const Application = &theApplication;

void TButton::Click() {
  Dispatch([this] {
    if (click_) click_();
  });
}

std::vector<TControl*> TForm::TabOrder() const {
  std::vector<const Added*> stops;
  for (const Added& added : controls_) {
    if (added.settings.TabOrder >= 0) stops.push_back(&added);
  }
  std::ranges::sort(stops, {}, [](const Added* a) { return a->settings.TabOrder; });
  std::vector<TControl*> order;
  for (const Added* stop : stops) order.push_back(stop->control.get());
  return order;
}
