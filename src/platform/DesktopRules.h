// The desktop framework's rules, the same on every system and free of any toolkit: the title,
// the error message's full stop, the scaling by pixels per inch and text height, keeping a window
// on the screen, which picture to draw, and the filter's entries. platform/DesktopRules.cpp
// implements them; the framework (Desktop.h) and its backends apply them.
#pragma once

#include <string>
#include <vector>

// A place and size in pixels.
struct TRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TRect&) const = default;
};

// The caption of the application: the executable's file name without its folder and without
// everything from its first full stop on, every character after the first in lowercase.
std::string TitleFromExecutable(const std::string& path);

// An error message as the error box shows it: a full stop is added when the last character
// sorts above ".".
std::string WithFullStop(const std::string& message);

// number * numerator / denominator, rounded to the nearest whole number (halves away from 0).
int MulDivRounded(int number, int numerator, int denominator);

// A place and size designed for a text height of 13 pixels, scaled to another text height.
TRect ScaleByTextHeight(const TRect& designed, int textHeight);

// A window moved just enough to lie inside the area; one larger than the area keeps its left and
// top edges inside.
TRect KeepInside(const TRect& window, const TRect& area);

// A modal window's frame placed across an area: centred from side to side, with a third of the
// free height above it and two thirds below (never above the area's top).
TRect CentredInArea(const TRect& frame, const TRect& area);

// The pixel size of a font of so many points at 96 pixels per inch, shown at another density.
int FontPixels(int points, int dpi);

// Which rendering of a picture to draw at a height in pixels: the artwork ships as the resource
// itself (designed height) and at 150% and 200% beside it ("banner.bmp", "banner_150.bmp",
// "banner_200.bmp"). The smallest that is at least as tall, so that it is only ever shrunk; the
// largest where none is.
std::string PictureAt(const std::string& resource, int designedHeight, int height);

// The entries of an open-file filter "Text|patterns|Text|patterns".
struct TFilterEntry {
  std::string Text, Patterns;  // patterns separated by ";"
  bool operator==(const TFilterEntry&) const = default;
};
std::vector<TFilterEntry> FilterEntries(const std::string& filter);
