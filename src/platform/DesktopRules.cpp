// The desktop framework's rules, the same on every system; they need no toolkit.
#include "platform/DesktopRules.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Layouts are stored for this text height of the form's font, in pixels.
constexpr int kDesignTextHeight = 13;

}  // namespace

std::string TitleFromExecutable(const std::string& path) {
  const std::size_t folder = path.find_last_of("/\\");
  std::string name = path.substr(folder == std::string::npos ? 0 : folder + 1);
  name.erase(std::min(name.find('.'), name.size()));  // the whole name when it has no full stop
  for (std::size_t i = 1; i < name.size(); i++) {
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return name;
}

std::string WithFullStop(const std::string& message) {
  // Bytes compare unsigned: a last character outside ASCII sorts above the full stop too.
  return !message.empty() && static_cast<unsigned char>(message.back()) > '.' ? message + '.'
                                                                              : message;
}

int MulDivRounded(int number, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(number) * numerator / denominator));
}

TRect ScaleByTextHeight(const TRect& designed, int textHeight) {
  return {MulDivRounded(designed.Left, textHeight, kDesignTextHeight),
          MulDivRounded(designed.Top, textHeight, kDesignTextHeight),
          MulDivRounded(designed.Width, textHeight, kDesignTextHeight),
          MulDivRounded(designed.Height, textHeight, kDesignTextHeight)};
}

TRect KeepInside(const TRect& window, const TRect& area) {
  TRect kept = window;
  kept.Left = std::min(kept.Left, area.Left + area.Width - kept.Width);
  kept.Top = std::min(kept.Top, area.Top + area.Height - kept.Height);
  kept.Left = std::max(kept.Left, area.Left);
  kept.Top = std::max(kept.Top, area.Top);
  return kept;
}

TRect CentredInArea(const TRect& frame, const TRect& area) {
  return {area.Left + (area.Width - frame.Width) / 2,
          area.Top + std::max(0, area.Height - frame.Height) / 3, frame.Width, frame.Height};
}

int FontPixels(int points, int dpi) {
  return MulDivRounded(MulDivRounded(points, 96, 72), dpi, 96);
}

std::string PictureAt(const std::string& resource, int designedHeight, int height) {
  // The renderings that ship beside each picture, in percent of its designed size.
  constexpr int kRenderings[] = {100, 150, 200};
  int chosen = kRenderings[std::size(kRenderings) - 1];
  for (int percent : kRenderings) {
    if (MulDivRounded(designedHeight, percent, 100) >= height) {
      chosen = percent;
      break;
    }
  }
  if (chosen == 100) return resource;
  std::string rendering = resource;
  const std::size_t dot = rendering.find('.', rendering.find_last_of('/') + 1);
  rendering.insert(std::min(dot, rendering.size()), '_' + std::to_string(chosen));
  return rendering;
}

std::vector<TFilterEntry> FilterEntries(const std::string& filter) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<TFilterEntry> entries;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
  return entries;
}
