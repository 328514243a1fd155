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

namespace {

// Layouts are stored for this text height of the form's font, in pixels.
constexpr int kDesignTextHeight = 13;

TApplication theApplication;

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

QStringList QtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns) {
      if (pattern == u"*.*") pattern = u"*"_qs;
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
    std::fputs("kestrum: there is no display to show the window on (DISPLAY is not set)\n", stderr);
    std::exit(1);
  }
  // The program takes no command line: Qt is given none of it to interpret.
  static int argc = 1;
  static char name[] = "kestrum";
  static char* argv[] = {name, nullptr};
  application_ = std::make_unique<QApplication>(argc, argv);

  auto* translator = new QTranslator(application_.get());
  if (translator->load(QLocale(), u"qtbase"_qs, u"_"_qs,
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
      control->setGeometry(ScaleByTextHeight(control->geometry(), textHeight));
    }
    resize(ScaleByTextHeight(rect(), textHeight).size());
  }
  setGeometry(QRect(place, size()));  // the client area, not the frame, stands at `place`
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

  // Centred across the monitor that shows the owner, a third of the free height above it.
  dialog.resize(dialog.sizeHint());
  const QRect monitor = owner_->screen()->availableGeometry();
  dialog.move(monitor.x() + (monitor.width() - dialog.width()) / 2,
              monitor.y() + (monitor.height() - dialog.height()) / 3);

  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  FileName = dialog.selectedFiles().front().toStdString();
  FilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}
