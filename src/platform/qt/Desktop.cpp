// The desktop framework on Qt 6 Widgets.
#include <QAccessibleWidget>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/qt/QtDesktop.h"

using namespace Qt::StringLiterals;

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

// Marks the widgets that are forms, for the accessibility factory below.
constexpr char kFormProperty[] = "kestrumForm";

// A form is announced to screen readers as a window (a frame), named by its caption; Qt's own
// interface for a plain top-level widget says "client area".
QAccessibleInterface* FormAccessibility(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget && widget->isWindow() && widget->property(kFormProperty).toBool()) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  return nullptr;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QRect Q(const TRect& r) {
  return {r.Left, r.Top, r.Width, r.Height};
}

TRect T(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

QWidget* Parent(TForm& owner) {
  return static_cast<QWidget*>(owner.Handle());
}

// Places a new control and gives it what every kind takes from the layout.
void Place(QWidget* widget, const TControlSettings& settings) {
  widget->setObjectName(Q(settings.Name));
  widget->setGeometry(Q(settings.Bounds));
  if (!settings.AccessibleName.empty()) widget->setAccessibleName(Q(settings.AccessibleName));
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

// Once a window is shown and framed by the window manager, shrinks and moves it just enough for
// its frame to lie inside the area, once: before, the frame's size can only be guessed, and
// later the person may put the window where they like.
class KeepFrameInside : public QObject {
 public:
  KeepFrameInside(QWidget* window, const QRect& area) : QObject(window), area_(area) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWidget*>(watched);
    if ((event->type() != QEvent::Expose && event->type() != QEvent::Move) ||
        window->frameGeometry() == window->geometry()) {
      return false;  // not framed yet
    }
    window->removeEventFilter(this);
    const QSize excess = (window->frameGeometry().size() - area_.size()).expandedTo({0, 0});
    if (!excess.isNull()) window->resize(window->size() - excess);
    const QRect frame = window->frameGeometry();
    const TRect kept = KeepInside(T(frame), T(area_));
    if (kept.Left != frame.x() || kept.Top != frame.y()) window->move(kept.Left, kept.Top);
    return false;
  }

 private:
  QRect area_;
};

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
  QStringList filters;
  for (const TFilterEntry& entry : FilterEntries(filter)) {
    QStringList patterns = Q(entry.Patterns).split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == u"*.*") pattern = u"*"_s;
    }
    filters << QStringLiteral("%1 (%2)").arg(Q(entry.Text), patterns.join(u' '));
  }
  return filters;
}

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
  QCoreApplication::processEvents();
}

std::string TApplication::Title() const {
  return TitleFromExecutable(QCoreApplication::applicationFilePath().toStdString());
}

void TApplication::ShowException(const std::string& message) {
  QWidget* owner = QApplication::activeWindow();
  if (!owner && MainForm()) owner = QtWidget(MainForm());
  QMessageBox box(QMessageBox::Critical, Q(Title()), Q(WithFullStop(message)), QMessageBox::Ok,
                  owner);
  box.setTextFormat(Qt::PlainText);  // a file name is never markup
  box.exec();
}

TForm::TForm() {
  auto* form = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowCloseButtonHint);
  form->setProperty(kFormProperty, true);
  handle_ = form;
}

TForm::~TForm() {
  controls_.clear();
  delete QtWidget(this);  // and its controls' widgets with it
}

void TForm::ApplyLayout(const TFormSettings& settings) {
  QWidget* form = QtWidget(this);
  form->setWindowTitle(Q(settings.Caption));
  if (!settings.Icon.empty()) form->setWindowIcon(QIcon(Q(settings.Icon)));
  form->resize(settings.Bounds.Width, settings.Bounds.Height);

  QFont font(Q(settings.FontName));
  font.setPixelSize(
      MulDivRounded(MulDivRounded(settings.FontPoints, 96, 72), form->logicalDpiY(), 96));
  form->setFont(font);
  // At a text height of 13, the one designed for, scaling changes nothing.
  const int textHeight = QFontMetrics(font).height();
  for (const Added& added : controls_) {
    QWidget* control = QtWidget(added.control.get());
    QRect scaled = Q(ScaleByTextHeight(T(control->geometry()), textHeight));
    if (added.settings.AutoSize) scaled.setSize(control->size());  // its picture's
    control->setGeometry(scaled);
  }
  form->resize(Q(ScaleByTextHeight(T(form->rect()), textHeight)).size());

  const std::vector<TControl*> tabOrder = TabOrder();
  for (std::size_t i = 1; i < tabOrder.size(); i++) {
    QWidget::setTabOrder(QtWidget(tabOrder[i - 1]), QtWidget(tabOrder[i]));
  }
  if (!tabOrder.empty()) {
    // The first control in tab order has the focus at start, its text selected as by Tab, so
    // that the first key typed replaces it.
    QWidget* first = QtWidget(tabOrder.front());
    first->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(first)) edit->selectAll();
  }

  // The client area, not the frame, stands at the stored place, unless that would put part of
  // the window off the screen (a large scale factor on a small screen).
  const QPoint place(settings.Bounds.Left, settings.Bounds.Top);
  QScreen* monitor = QGuiApplication::screenAt(place);
  if (!monitor) monitor = QGuiApplication::primaryScreen();
  form->setGeometry(Q(KeepInside({place.x(), place.y(), form->width(), form->height()},
                                 T(monitor->availableGeometry()))));
  form->setFixedSize(form->size());
}

TBevel::TBevel(TForm& owner, const TControlSettings& settings) {
  auto* frame = new QFrame(Parent(owner));
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Sunken);
  Place(frame, settings);
  handle_ = frame;
}

TImage::TImage(TForm& owner, const TControlSettings& settings) {
  auto* label = new QLabel(Parent(owner));
  Place(label, settings);
  label->setPixmap(QPixmap(Q(settings.Picture)));
  if (settings.AutoSize && !label->pixmap().isNull()) label->resize(label->pixmap().size());
  handle_ = label;
}

TEdit::TEdit(TForm& owner, const TControlSettings& settings) {
  auto* edit = new QLineEdit(Q(settings.Text), Parent(owner));
  Place(edit, settings);
  edit->setReadOnly(settings.ReadOnly);
  QPalette colours = edit->palette();
  colours.setColor(QPalette::Base,
                   QApplication::palette(edit).color(
                       settings.Color == TColor::clBtnFace ? QPalette::Window : QPalette::Base));
  edit->setPalette(colours);
  handle_ = edit;
}

std::string TEdit::Text() const {
  return QtWidget<QLineEdit>(this)->text().toStdString();
}

void TEdit::SetText(const std::string& text) {
  QtWidget<QLineEdit>(this)->setText(Q(text));
}

TButton::TButton(TForm& owner, const TControlSettings& settings) {
  auto* button = new PushButton(Q(settings.Text), Parent(owner));
  Place(button, settings);
  QObject::connect(button, &QAbstractButton::clicked, [this] { Click(); });
  handle_ = button;
}

bool TOpenDialog::Execute() {
  QWidget* owner = QtWidget(owner_);
  QFileDialog dialog(owner);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(Filter);
  dialog.setNameFilters(filters);
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[FilterIndex - 1]);
  }
  // The chosen file's folder, or the current one until a file is chosen: never one from Qt's
  // own history of earlier dialogs.
  if (FileName.empty()) {
    dialog.setDirectory(QDir::currentPath());
  } else {
    dialog.selectFile(Q(FileName));
  }

  // Two thirds of the monitor's work area (at least what the dialog asks for), room enough for
  // the name, size, type and date of ordinary files; centred across the monitor that shows the
  // owner, a third of the free height above it. The frame, not only the client area, stays
  // inside the work area: its title bar and borders are taken to be the owner's, since the
  // dialog's are not known before it is shown.
  const QRect area = owner->screen()->availableGeometry();
  const QSize decoration = owner->frameGeometry().size() - owner->size();
  const QSize room = area.size() - decoration;
  const QSize size = dialog.sizeHint().expandedTo(area.size() * 2 / 3).boundedTo(room);
  dialog.setMaximumSize(room);
  dialog.resize(size);
  dialog.move(area.x() + (area.width() - size.width() - decoration.width()) / 2,
              area.y() + (area.height() - size.height() - decoration.height()) / 3);
  new KeepFrameInside(&dialog, area);  // the dialog's own frame may be larger than the owner's
  // The size, type and date columns widen to what they show in each folder listed: Qt sizes
  // them for short English texts ("128.88 GB", "mp3Folder") and cuts longer ones.
  auto* view = dialog.findChild<QTreeView*>(u"treeView"_s);
  auto* files = dialog.findChild<QFileSystemModel*>();
  if (view && files) {
    QObject::connect(files, &QFileSystemModel::directoryLoaded, view, [view] {
      for (int column = 1; column < view->model()->columnCount(view->rootIndex()); column++) {
        view->resizeColumnToContents(column);
      }
    });
  }

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().front().toStdString();
  FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}
