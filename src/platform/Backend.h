// What each system's desktop backend gives the shared layout code in Desktop.cpp: a handful of
// primitives, in the system's own pixels. The program's code does not use them.
#pragma once

#include <string>
#include <vector>

#include "platform/Desktop.h"

namespace backend {

// The pixels per inch that the form is shown at now: its monitor's, where the system tells.
int FormDpi(const TForm& form);

// The text height in pixels of a font of the family at the pixel size.
int TextHeight(const std::string& family, int pixels);

// Gives the form and its controls a font of the family at the pixel size; returns the font's
// text height in pixels.
int SetFont(TForm& form, const std::string& family, int pixels);

// The size of a picture from the resources, as designed.
TRect PictureSize(const std::string& resource);

// Draws the resource's picture, designed so many pixels high, in the image at the size (of the
// image's place, in the form's pixels).
void ShowPicture(TImage& image, const std::string& resource, int designedHeight, int width,
                 int height);

// Places a control in the form's client area.
void Place(TControl& control, const TRect& bounds);

// Makes Tab and Shift+Tab move through the controls in this order; the first has the focus
// when the form first shows.
void OrderTabStops(TForm& form, const std::vector<TControl*>& order);

// The caption and the icon (a resource, or none).
void SetCaption(TForm& form, const std::string& caption, const std::string& icon);

// Puts the window's top-left corner at the point, its size unchanged, so that the system knows
// the monitor it will be shown on.
void MoveTo(TForm& form, int x, int y);

// The work area of the monitor nearest the point.
TRect WorkArea(int x, int y);

// The window's outer frame around a client area at that place; the client area itself where
// the frame is not known before the window shows.
TRect FrameAround(const TForm& form, const TRect& client);

// Puts the client area at the place and size; the window's size does not change after that.
void PlaceClient(TForm& form, const TRect& client);

}  // namespace backend
