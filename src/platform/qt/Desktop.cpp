// The desktop framework on Qt 6 Widgets. The layout itself is shared (platform/Desktop.cpp);
// this file gives it the primitives, in Qt's device-independent pixels. The open-file dialog and
// the error box are in Dialogs.cpp.
#include <QAccessibleWidget>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/Backend.h"
#include "platform/qt/QtDesktop.h"

using namespace Qt::StringLiterals;

// What the backend keeps for a control or form: its widget, which its parent owns too.
struct TControl::Native {
  QPointer<QWidget> widget;
};

namespace {

std::unique_ptr<QApplication> application;

// Ends the process with one line saying why no window can be shown.
[[noreturn]] void NoDisplay(const char* why) {
  std::fprintf(stderr, "kestrum: there is no display to show the window on (%s)\n", why);
  std::fflush(stderr);
  std::_Exit(1);  // the toolkit may be half started: nothing of it is torn down
}

// Qt's messages while it starts: held back, and shown only once it has started.
std::vector<std::pair<QtMsgType, QString>> startMessages;

// Whether Qt said, while starting, that it could not connect to the display server: X11's
// plugin or Wayland's.
bool ConnectionFailed() {
  return std::ranges::any_of(startMessages, [](const auto& held) {
    return held.second.contains(u"could not connect to display"_s) ||
           held.second.contains(u"Failed to create wl_display"_s);
  });
}

// Qt ends the process after a fatal message while it starts, with several lines. Where no
// display answered, that is said in one line. Any other cause (a window-system plugin that
// cannot be found or loaded) is said in Qt's own words: the warnings that led to it and the
// fatal message's first paragraph, without the list of plugins that follows.
void HoldStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    startMessages.emplace_back(type, message);
    return;
  }
  if (ConnectionFailed()) {
    const char* variable = qEnvironmentVariableIsEmpty("DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY";
    const std::string why = "none answers at " + std::string(variable) + "=" +
                            qEnvironmentVariable(variable).toStdString();
    NoDisplay(why.c_str());
  }
  for (const auto& [held, text] : startMessages) {
    if (held != QtDebugMsg && held != QtInfoMsg) {
      std::fprintf(stderr, "kestrum: %s\n", qPrintable(text));
    }
  }
  std::fprintf(stderr, "kestrum: %s\n", qPrintable(message.section(u"\n"_s, 0, 0)));
  std::fflush(stderr);
  std::_Exit(1);
}

// A form's window: laid out again when it moves to a screen of another density.
class FormWidget : public QWidget {
 public:
  explicit FormWidget(TForm& form)
      : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                             Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                             Qt::WindowCloseButtonHint),
        form_(form) {}
  bool laidOut = false;  // once the layout has been applied

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::ScreenChangeInternal && laidOut) {
      setFixedSize(ToQt(form_.Rescale()).size());
    }
    return QWidget::event(event);
  }

 private:
  TForm& form_;
};

// A form is announced to screen readers as a window (a frame), named by its caption; Qt's own
// interface for a plain top-level widget says "client area".
QAccessibleInterface* FormAccessibility(const QString&, QObject* object) {
  if (auto* form = dynamic_cast<FormWidget*>(object); form) {
    return new QAccessibleWidget(form, QAccessible::Window);
  }
  return nullptr;
}

QWidget* Parent(TForm& owner) {
  return static_cast<QWidget*>(owner.Handle());
}

// Places a new control and gives it what every kind takes from the layout.
void Name(QWidget* widget, const TControlSettings& settings) {
  widget->setObjectName(ToQt(settings.Name));
  widget->setGeometry(ToQt(settings.Bounds));
  if (!settings.AccessibleName.empty()) widget->setAccessibleName(ToQt(settings.AccessibleName));
}

// Qt clicks a button by Enter only in dialogs; ours take it everywhere, as Space.
class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

void TApplication::Initialize() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    NoDisplay("DISPLAY is not set");
  }
  // The program takes no command line: Qt is given none of it to interpret.
  static int argc = 1;
  static char name[] = "kestrum";
  static char* argv[] = {name, nullptr};
  const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
  application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  for (const auto& [type, message] : startMessages) qt_message_output(type, {}, message);
  startMessages.clear();

  QAccessible::installFactory(FormAccessibility);

  // Kestrum keeps no state between runs. Qt's own file dialog reads its history, folder and view
  // from the user's settings and writes them back when it closes; the user's settings are
  // pointed where no file can be made, so nothing is read and nothing is written. The dialog's
  // folder and filter entry are remembered in memory, for the run.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, u"/dev/null"_s);

  auto* translator = new QTranslator(application.get());
  if (translator->load(QLocale(), u"qtbase"_s, u"_"_s,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

void TApplication::Run() {
  // The desktop's launchers have no start request for a window's state: it is shown normally.
  QtWidget(MainForm())->show();
  QApplication::exec();
  Finalize();
}

void TApplication::Finalize() {
  forms_.clear();  // before the toolkit that they live in
  application.reset();
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::string TApplication::Title() const {
  return TitleFromExecutable(QCoreApplication::applicationFilePath().toStdString());
}

TControl::TControl() : native_(std::make_unique<Native>()) {}

TControl::~TControl() {
  delete native_->widget;  // a form's controls with it, unless they went first
}

void* TControl::Handle() const {
  return native_->widget;
}

namespace backend {

int FormDpi(const TForm& form) {
  return QtWidget(&form)->logicalDpiY();
}

QFont Font(const std::string& family, int pixels) {
  QFont font(ToQt(family));
  font.setPixelSize(pixels);
  return font;
}

int TextHeight(const std::string& family, int pixels) {
  return QFontMetrics(Font(family, pixels)).height();
}

int SetFont(TForm& form, const std::string& family, int pixels) {
  const QFont font = Font(family, pixels);
  QtWidget(&form)->setFont(font);  // and its controls, which take their parent's
  return QFontMetrics(font).height();
}

TRect PictureSize(const std::string& resource) {
  return ToTRect(QPixmap(ToQt(resource)).rect());
}

void ShowPicture(TImage& image, const std::string& resource, int designedHeight, int width,
                 int height) {
  // Drawn for the screen's pixels, which are finer than the layout's under a scale factor.
  auto* label = QtWidget<QLabel>(&image);
  const qreal ratio = label->devicePixelRatioF();
  const QSize pixels = (QSizeF(width, height) * ratio).toSize();
  QPixmap picture(ToQt(PictureAt(resource, designedHeight, pixels.height())));
  if (picture.size() != pixels) {
    picture = picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  picture.setDevicePixelRatio(ratio);
  label->setPixmap(picture);
}

void Place(TControl& control, const TRect& bounds) {
  QtWidget(&control)->setGeometry(ToQt(bounds));
}

void OrderTabStops(TForm&, const std::vector<TControl*>& order) {
  for (std::size_t i = 1; i < order.size(); i++) {
    QWidget::setTabOrder(QtWidget(order[i - 1]), QtWidget(order[i]));
  }
  if (order.empty()) return;
  // The first control in tab order has the focus at start, its text selected as by Tab, so
  // that the first key typed replaces it.
  QWidget* first = QtWidget(order.front());
  first->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(first)) edit->selectAll();
}

void SetCaption(TForm& form, const std::string& caption, const std::string& icon) {
  QWidget* window = QtWidget(&form);
  window->setWindowTitle(ToQt(caption));
  if (!icon.empty()) window->setWindowIcon(QIcon(ToQt(icon)));
}

void MoveTo(TForm& form, int x, int y) {
  QtWidget(&form)->move(x, y);  // not shown yet: no frame
}

TRect WorkArea(int x, int y) {
  QScreen* monitor = QGuiApplication::screenAt({x, y});
  if (!monitor) monitor = QGuiApplication::primaryScreen();
  return ToTRect(monitor->availableGeometry());
}

TRect FrameAround(const TForm&, const TRect& client) {
  return client;  // the window manager frames the window once it shows
}

void PlaceClient(TForm& form, const TRect& client) {
  auto* window = QtWidget<FormWidget>(&form);
  window->setGeometry(ToQt(client));
  window->setFixedSize(window->size());
  window->laidOut = true;
}

}  // namespace backend

TForm::TForm() {
  Backend().widget = new FormWidget(*this);
}

TForm::~TForm() {
  controls_.clear();
}

TBevel::TBevel(TForm& owner, const TControlSettings& settings) {
  auto* frame = new QFrame(Parent(owner));
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Sunken);
  Name(frame, settings);
  Backend().widget = frame;
}

TImage::TImage(TForm& owner, const TControlSettings& settings) {
  auto* label = new QLabel(Parent(owner));
  Name(label, settings);  // the picture comes with the layout
  Backend().widget = label;
}

TEdit::TEdit(TForm& owner, const TControlSettings& settings) {
  auto* edit = new QLineEdit(ToQt(settings.Text), Parent(owner));
  Name(edit, settings);
  edit->setReadOnly(settings.ReadOnly);
  QPalette colours = edit->palette();
  colours.setColor(QPalette::Base,
                   QApplication::palette(edit).color(
                       settings.Color == TColor::clBtnFace ? QPalette::Window : QPalette::Base));
  edit->setPalette(colours);
  Backend().widget = edit;
}

std::string TEdit::Text() const {
  return QtWidget<QLineEdit>(this)->text().toStdString();
}

void TEdit::SetText(const std::string& text) {
  QtWidget<QLineEdit>(this)->setText(ToQt(text));
}

TButton::TButton(TForm& owner, const TControlSettings& settings) {
  auto* button = new PushButton(ToQt(settings.Text), Parent(owner));
  Name(button, settings);
  QObject::connect(button, &QAbstractButton::clicked, [this] { Click(); });
  Backend().widget = button;
}
