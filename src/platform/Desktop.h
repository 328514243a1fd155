// Our desktop framework, on Qt 6 Widgets: the application object, the form, the controls and
// the open-file dialog that the window is written against, with only the behaviour it needs.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class QApplication;

using TObject = QObject;

// The caption of the application: the executable's file name without its folder and without
// everything from its first full stop on, every character after the first in lowercase.
QString TitleFromExecutable(const QString& path);

// An error message as the error box shows it: a full stop is added when the last character
// sorts above ".".
QString WithFullStop(const QString& message);

// number * numerator / denominator, rounded to the nearest whole number (halves away from 0).
int MulDiv(int number, int numerator, int denominator);

// A place and size designed for a text height of 13 pixels, scaled to another text height.
QRect ScaleByTextHeight(const QRect& designed, int textHeight);

// A window moved just enough to lie inside the area; one larger than the area keeps its left and
// top edges inside.
QRect KeepInside(const QRect& window, const QRect& area);

// An open-file filter "Text|patterns|Text|patterns" in Qt's form "Text (patterns)". "*.*" means
// every file here, which Qt writes "*" ("*.*" would hide names without a dot).
QStringList QtNameFilters(const QString& filter);

class TApplication {
 public:
  TApplication();
  ~TApplication();
  // Starts the toolkit, with no command line, and loads Qt's own texts for the user's language.
  // Without a display to show windows on, says so and ends the process.
  void Initialize();
  // Creates a form; the first one created is the main form, and closing it ends Run.
  template <class Form>
  void CreateForm(Form*& reference) {
    auto form = std::make_unique<Form>();
    reference = form.get();
    forms_.push_back(std::move(form));
  }
  // Shows the main form and dispatches events until it is closed; then finalizes.
  void Run();
  // Destroys the forms and then the toolkit. The toolkit cannot outlive main(): its own
  // globals are gone by the time this object's destructor would run.
  void Finalize();
  // Dispatches the events already waiting, once, and returns.
  void ProcessMessages();
  QString Title() const;
  // The default error handler: a modal box with the error icon, one OK button and the title.
  void ShowException(const std::string& message);

 private:
  std::unique_ptr<QApplication> application_;
  std::vector<std::unique_ptr<QWidget>> forms_;
};

extern TApplication* const Application;

// Runs an event handler. Whatever it throws goes to the default error handler: an exception
// that reached Qt would end the process.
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

// A top-level window whose layout was designed for 96 pixels per inch and a text height of 13.
class TForm : public QWidget {
 public:
  explicit TForm(QWidget* parent = nullptr);

 protected:
  // Applies what a stored layout cannot hold: the font, given in pixels at 96 pixels per inch,
  // scaled to the screen; every place and size scaled when the font's text height is not 13;
  // the client area put at `place` on the screen; and the size fixed, as for a single border.
  void ApplyDesignMetrics(const QPoint& place, const QString& fontFamily, int fontPixels);
};

// A frame drawn around other controls: QFrame's box shape in the sunken style.
class TBevel : public QFrame {
 public:
  using QFrame::QFrame;
};

// A picture. With the dynamic property AutoSize set after the picture, it takes the picture's
// size.
class TImage : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  bool event(QEvent* event) override;
};

// A single-line edit. The dynamic property Color names its background: "clWindow" (the
// default) or "clBtnFace", the colour of the form behind it.
class TEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::string Text() const;
  void SetText(const std::string& text);

 protected:
  bool event(QEvent* event) override;
};

class TButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  // Binds a click (the mouse, or Space or Enter while the button has the focus) to a handler of
  // the form, which receives the button as Sender.
  template <class Form>
  void OnClick(Form* form, void (Form::*handler)(TObject* Sender)) {
    connect(this, &QAbstractButton::clicked, form,
            [this, form, handler] { Dispatch([&] { (form->*handler)(this); }); });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The open-file dialog: Qt's own, so that it looks and behaves the same on every desktop. It
// has no read-only check box and can be resized; the chosen name need not exist.
class TOpenDialog {
 public:
  explicit TOpenDialog(QWidget* owner) : owner_(owner) {}
  QString Filter;        // "Text|patterns|Text|patterns"
  int FilterIndex = 1;   // the entry shown, from 1; kept from a confirmed run to the next
  std::string FileName;  // the chosen path, offered again the next time
  // Runs the dialog modally; true when the user confirmed a choice.
  bool Execute();

 private:
  QWidget* owner_;
};
