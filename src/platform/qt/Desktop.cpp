// The desktop framework on Qt 6 Widgets.
#include "platform/Desktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTranslator>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Layouts are stored for this text height of the form's font, in pixels.
constexpr int kDesignTextHeight = 13;

TApplication theApplication;

// Ends the process with one line saying why no window can be shown.
[[noreturn]] void NoDisplay(const char* why) {
  std::fprintf(stderr, "kestrum: there is no display to show the window on (%s)\n", why);
  std::fflush(stderr);
  std::_Exit(1);  // the toolkit may be half started: nothing of it is torn down
}

// Qt's messages while it starts: held back, and shown only once it has started.
std::vector<std::pair<QtMsgType, QString>> startMessages;

void HoldStartMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Qt ends the process after a fatal message, with several lines, when no display answers.
  if (type == QtFatalMsg) {
    const char* variable = qEnvironmentVariableIsEmpty("DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY";
    const std::string why = "none answers at " + std::string(variable) + "=" +
                            qEnvironmentVariable(variable).toStdString();
    NoDisplay(why.c_str());
  }
  startMessages.emplace_back(type, message);
}

}  // namespace

TApplication* const Application = &theApplication;

QString TitleFromExecutable(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const QString stem = name.left(name.indexOf(u'.'));  // the whole name when it has no full stop
  return stem.left(1) + stem.mid(1).toLower();
}

QString WithFullStop(const QString& message) {
  return !message.isEmpty() && message.back() > u'.' ? message + u'.' : message;
}

int MulDiv(int number, int numerator, int denominator) {
  return static_cast<int>(std::lround(static_cast<double>(number) * numerator / denominator));
}

QRect ScaleByTextHeight(const QRect& designed, int textHeight) {
  return {MulDiv(designed.x(), textHeight, kDesignTextHeight),
          MulDiv(designed.y(), textHeight, kDesignTextHeight),
          MulDiv(designed.width(), textHeight, kDesignTextHeight),
          MulDiv(designed.height(), textHeight, kDesignTextHeight)};
}

QRect KeepInside(const QRect& window, const QRect& area) {
  QRect kept = window;
  if (kept.right() > area.right()) kept.moveRight(area.right());
  if (kept.bottom() > area.bottom()) kept.moveBottom(area.bottom());
  if (kept.left() < area.left()) kept.moveLeft(area.left());
  if (kept.top() < area.top()) kept.moveTop(area.top());
  return kept;
}

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == u"*.*") pattern = u"*"_s;
    }
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(u' '));
  }
  return filters;
}

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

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
  application_ = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  for (const auto& [type, message] : startMessages) qt_message_output(type, {}, message);
  startMessages.clear();

  auto* translator = new QTranslator(application_.get());
  if (translator->load(QLocale(), u"qtbase"_s, u"_"_s,
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
  }
}

void TApplication::Run() {
  forms_.front()->show();
  QApplication::exec();
  Finalize();
}

void TApplication::Finalize() {
  forms_.clear();  // before the toolkit that they live in
  application_.reset();
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents();
}

QString TApplication::Title() const {
  return TitleFromExecutable(QCoreApplication::applicationFilePath());
}

void TApplication::ShowException(const std::string& message) {
  QWidget* owner = QApplication::activeWindow();
  if (!owner && !forms_.empty()) owner = forms_.front().get();
  QMessageBox box(QMessageBox::Critical, Title(), WithFullStop(QString::fromStdString(message)),
                  QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);  // a file name is never markup
  box.exec();
}

TForm::TForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {}

void TForm::ApplyDesignMetrics(const QPoint& place, const QString& fontFamily, int fontPixels) {
  QFont font(fontFamily);
  font.setPixelSize(MulDiv(fontPixels, logicalDpiY(), 96));
  setFont(font);
  const int textHeight = QFontMetrics(font).height();
  if (textHeight != kDesignTextHeight) {
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      QRect scaled = ScaleByTextHeight(control->geometry(), textHeight);
      if (control->property("AutoSize").toBool()) scaled.setSize(control->size());  // its picture's
      control->setGeometry(scaled);
    }
    resize(ScaleByTextHeight(rect(), textHeight).size());
  }
  // The client area, not the frame, stands at `place`, unless that would put part of the window
  // off the screen (a large scale factor on a small screen).
  QScreen* monitor = QGuiApplication::screenAt(place);
  if (!monitor) monitor = QGuiApplication::primaryScreen();
  setGeometry(KeepInside(QRect(place, size()), monitor->availableGeometry()));
  setFixedSize(size());
}

bool TImage::event(QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange && property("AutoSize").toBool() &&
      !pixmap().isNull()) {
    resize(pixmap().size());
  }
  return QLabel::event(event);
}

std::string TEdit::Text() const {
  return text().toStdString();
}

void TEdit::SetText(const std::string& text) {
  setText(QString::fromStdString(text));
}

bool TEdit::event(QEvent* event) {
  if (event->type() == QEvent::DynamicPropertyChange) {
    QPalette colours = palette();
    const bool buttonFace = property("Color").toString() == u"clBtnFace";
    colours.setColor(QPalette::Base, QApplication::palette(this).color(
                                         buttonFace ? QPalette::Window : QPalette::Base));
    setPalette(colours);
  }
  return QLineEdit::event(event);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  // Qt clicks a button by Enter only in dialogs; our buttons take it everywhere, as Space.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

bool TOpenDialog::Execute() {
  QFileDialog dialog(owner_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList filters = QtNameFilters(Filter);
  dialog.setNameFilters(filters);
  if (FilterIndex >= 1 && FilterIndex <= filters.size()) {
    dialog.selectNameFilter(filters[FilterIndex - 1]);
  }
  if (!FileName.empty()) dialog.selectFile(QString::fromStdString(FileName));

  // Centred across the monitor that shows the owner, a third of the free height above it, and
  // never larger than the monitor.
  const QRect monitor = owner_->screen()->availableGeometry();
  dialog.setMaximumSize(monitor.size());
  dialog.resize(dialog.sizeHint().boundedTo(monitor.size()));
  dialog.move(monitor.x() + (monitor.width() - dialog.width()) / 2,
              monitor.y() + (monitor.height() - dialog.height()) / 3);

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().front().toStdString();
  FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}
