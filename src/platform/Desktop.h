// Our desktop framework: the application object, the form, the controls and the open-file dialog
// that the window is written against, with only the behaviour it needs. Free of any toolkit's
// types: src/platform/qt (Qt 6 Widgets) and src/platform/win32 (the Win32 API) implement it.
// Texts are UTF-8.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/DesktopRules.h"

// What a stored layout says of the form and of each control; each kind uses what applies to it.
enum class TColor { clWindow, clBtnFace };
struct TFormSettings {
  std::string Caption{};
  TRect Bounds{};  // the client area's place on the screen and its size
  std::string FontName{};
  int FontPoints = 8;  // at 96 pixels per inch
  std::string Icon{};  // a resource: ":/folder/name.ext"
};
struct TControlSettings {
  std::string Name{};
  TRect Bounds{};  // in the form's client area
  std::string Text{};
  std::string AccessibleName{};  // what a screen reader calls the control
  bool ReadOnly = false;
  TColor Color = TColor::clWindow;
  std::string Picture{};  // a resource: ":/folder/name.ext"
  bool AutoSize = false;
  int TabOrder = -1;  // from 0; -1: no tab stop
};

class TForm;

// A control, or the form: a thin handle on the system's own object.
class TControl {
 public:
  virtual ~TControl();  // destroys the system's object
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  // The system's object: a QWidget* on Qt, an HWND on Win32.
  void* Handle() const;
  // The system's object and what its backend keeps beside it; each backend defines it.
  struct Native;
  Native& Backend() const { return *native_; }

 protected:
  TControl();
  std::unique_ptr<Native> native_;
};
using TObject = TControl;

// A frame drawn around other controls, in the lowered style.
class TBevel : public TControl {
 public:
  TBevel(TForm& owner, const TControlSettings& settings);
};

// A picture from the resources, drawn at its place's size; auto-sized, its place takes the
// picture's designed size, scaled as every place is.
class TImage : public TControl {
 public:
  TImage(TForm& owner, const TControlSettings& settings);
};

// A single-line edit; read-only, it can still be selected and copied from.
class TEdit : public TControl {
 public:
  TEdit(TForm& owner, const TControlSettings& settings);
  std::string Text() const;
  void SetText(const std::string& text);
};

// A push button: clicked by the mouse, or by Space or Enter while it has the focus.
class TButton : public TControl {
 public:
  TButton(TForm& owner, const TControlSettings& settings);
  // Binds a click to a handler of the form, which receives the button as Sender.
  template <class Form>
  void OnClick(Form* form, void (Form::*handler)(TObject* Sender)) {
    click_ = [this, form, handler] { (form->*handler)(this); };
  }
  // What the system calls on a click: the handler, inside the error box's dispatch.
  void Click();

 private:
  std::function<void()> click_;
};

// A top-level window of fixed size whose layout was designed for 96 pixels per inch and a text
// height of 13: single border, system menu and minimise only.
class TForm : public TControl {
 public:
  TForm();
  ~TForm() override;
  // Creates a control of the layout; the form owns it.
  template <class Control>
  Control* Add(const TControlSettings& settings) {
    auto control = std::make_unique<Control>(*this, settings);
    Control* added = control.get();
    controls_.push_back({std::move(control), settings});
    return added;
  }
  // Applies the form's settings once its controls are added: caption, icon, the tab order, the
  // layout at the window's pixels per inch (see Rescale), and the client area at its stored
  // place, moved just enough to lie in the work area of its monitor.
  void ApplyLayout(const TFormSettings& settings);
  // Lays the form out at the pixels per inch it is shown at now: the font scaled from 96 pixels
  // per inch, every place and size (an auto-sized picture's from its picture) scaled by the
  // font's text height when that is not the 13 pixels designed for, pictures drawn at their
  // scaled size. Returns the client area's size.
  TRect Rescale();
  // The client area's size that Rescale would give at another pixels per inch, without laying
  // the form out: what the system asks before it changes the window's density.
  TRect ClientSizeAt(int dpi) const;
  // The backend calls this once the window's pixels per inch have changed (it moved to a monitor
  // of another density, or the density changed): laid out again, the window keeps the top-left
  // corner that the system suggests (the system chose the monitor) and takes the layout's size.
  // While the person drags it, it stays there, under the cursor; otherwise (a density changed in
  // the display settings, a monitor unplugged) it is moved just enough to lie inside that
  // monitor's work area.
  void DensityChanged(const TRect& suggestedFrame, bool whileDragged);

 private:
  // Puts the client area at the place, its window's frame moved just enough to lie inside the
  // work area of the monitor at the point.
  void PlaceInside(const TRect& client, int x, int y);
  // The client area's size for the form's font at a text height.
  TRect ClientSize(int textHeight) const;
  // The controls that are tab stops, in tab order.
  std::vector<TControl*> TabOrder() const;

  struct Added {
    std::unique_ptr<TControl> control;
    TControlSettings settings;
  };
  std::vector<Added> controls_;
  TFormSettings settings_;
};

// The open-file dialog: no read-only check box, resizable; the chosen name need not exist. It
// opens centred across the monitor that shows its owner, a third of the free height above it,
// in the current folder until a file has been chosen, and disables every window of the program
// while it shows.
class TOpenDialog {
 public:
  explicit TOpenDialog(TForm* owner) : owner_(owner) {}
  std::string Filter;    // "Text|patterns|Text|patterns"
  int FilterIndex = 1;   // the entry shown, from 1; kept from a confirmed run to the next
  std::string FileName;  // the chosen path, offered again the next time
  // Runs the dialog modally; true when the user confirmed a choice.
  bool Execute();

 private:
  TForm* owner_;
};

class TApplication {
 public:
  // Starts the toolkit, with no command line, in the user's language. Without a display to show
  // windows on, says so in one line and ends the process with status 1.
  void Initialize();
  // Creates a form; the first one created is the main form, and closing it ends Run.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    forms_.push_back(std::move(form));
  }
  // Shows the main form as the launcher asked (normal, maximised or minimised) and dispatches
  // events until it is closed; then finalizes.
  void Run();
  // Destroys the forms and then the toolkit.
  void Finalize();
  // Dispatches the events already waiting, once, and returns; the user's input (keys, mouse)
  // is left waiting for the message loop, so that no command runs inside another.
  void ProcessMessages();
  // The executable's name by the title rule.
  std::string Title() const;
  // The default error handler: a modal box with the error icon, one OK button and the title,
  // owned by the active window.
  void ShowException(const std::string& message);
  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

 private:
  std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* const Application;

// Runs an event handler. Whatever it throws goes to the default error handler: no exception
// reaches the toolkit.
template <class Handler>
void Dispatch(Handler&& handler) noexcept {
  try {
    handler();
  } catch (const std::exception& error) {
    Application->ShowException(error.what());
  } catch (...) {
    Application->ShowException("Unknown error");
  }
}
