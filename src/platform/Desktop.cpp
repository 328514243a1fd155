// What the desktop framework does the same way on every system: the one application object, a
// click run inside the error box's dispatch, and the form's layout (the font at the window's
// pixels per inch, every place scaled by its text height, the tab order, the window kept on the
// screen), over the primitives of the system's backend.
#include "platform/Desktop.h"

#include <algorithm>

#include "platform/Backend.h"
#include "platform/DesktopRules.h"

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

void TForm::ApplyLayout(const TFormSettings& settings) {
  settings_ = settings;
  backend::SetCaption(*this, settings.Caption, settings.Icon);
  backend::OrderTabStops(*this, TabOrder());
  // Laid out at the density of the monitor at the stored place, where the window will show.
  const TRect& place = settings.Bounds;
  backend::MoveTo(*this, place.Left, place.Top);
  const TRect size = Rescale();
  // The client area, not the frame, stands at the stored place, unless that would put part of
  // the window off the screen (a large scale on a small screen).
  PlaceInside({place.Left, place.Top, size.Width, size.Height}, place.Left, place.Top);
}

void TForm::DensityChanged(const TRect& suggested, bool whileDragged) {
  const TRect size = Rescale();
  const TRect around = backend::FrameAround(*this, size);  // the frame's edges, from the client's
  const TRect client{suggested.Left - around.Left, suggested.Top - around.Top, size.Width,
                     size.Height};
  if (whileDragged) {
    // Moved back inside, the window would jump away from the cursor that drags it.
    backend::PlaceClient(*this, client);
    return;
  }
  PlaceInside(client, suggested.Left + suggested.Width / 2, suggested.Top + suggested.Height / 2);
}

void TForm::PlaceInside(const TRect& client, int x, int y) {
  const TRect frame = backend::FrameAround(*this, client);
  const TRect kept = KeepInside(frame, backend::WorkArea(x, y));
  backend::PlaceClient(*this, {client.Left + kept.Left - frame.Left,
                               client.Top + kept.Top - frame.Top, client.Width, client.Height});
}

TRect TForm::ClientSize(int textHeight) const {
  const TRect size = ScaleByTextHeight(settings_.Bounds, textHeight);
  return {0, 0, size.Width, size.Height};
}

TRect TForm::ClientSizeAt(int dpi) const {
  return ClientSize(backend::TextHeight(settings_.FontName, FontPixels(settings_.FontPoints, dpi)));
}

TRect TForm::Rescale() {
  const int textHeight = backend::SetFont(
      *this, settings_.FontName, FontPixels(settings_.FontPoints, backend::FormDpi(*this)));
  // At a text height of 13, the one designed for, scaling changes nothing.
  for (const Added& added : controls_) {
    auto* image = dynamic_cast<TImage*>(added.control.get());
    const TRect picture = image ? backend::PictureSize(added.settings.Picture) : TRect{};
    TRect designed = added.settings.Bounds;
    if (image && added.settings.AutoSize) {
      designed.Width = picture.Width;
      designed.Height = picture.Height;
    }
    const TRect scaled = ScaleByTextHeight(designed, textHeight);
    backend::Place(*added.control, scaled);
    if (image) {
      backend::ShowPicture(*image, added.settings.Picture, picture.Height, scaled.Width,
                           scaled.Height);
    }
  }
  return ClientSize(textHeight);
}
