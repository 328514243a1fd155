// The Qt desktop's modal windows: the desktop's file chooser where the session offers one
// (Portal.cpp), else Qt's own open-file dialog, sized and placed on the screen as
// the program wants it, and the error box.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>

#include "platform/DesktopRules.h"
#include "platform/qt/Filters.h"
#include "platform/qt/Portal.h"
#include "platform/qt/QtDesktop.h"

using namespace Qt::StringLiterals;

namespace {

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
    const TRect kept = KeepInside(ToTRect(frame), ToTRect(area_));
    if (kept.Left != frame.x() || kept.Top != frame.y()) window->move(kept.Left, kept.Top);
    return false;
  }

 private:
  QRect area_;
};

}  // namespace

void TApplication::ShowException(const std::string& message) {
  QWidget* owner = QApplication::activeWindow();
  if (!owner && MainForm()) owner = QtWidget(MainForm());
  QMessageBox box(QMessageBox::Critical, ToQt(Title()), ToQt(WithFullStop(message)),
                  QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);  // a file name is never markup
  box.exec();
}

bool TOpenDialog::Execute() {
  QWidget* owner = QtWidget(owner_);
  // The chosen file's folder, or the current one until a file is chosen (or when what was chosen
  // is no local file).
  const QFileInfo chosen(ToQt(FileName));
  const QString folder = chosen.isAbsolute() ? chosen.absolutePath() : QDir::currentPath();
  if (const auto answer = AskDesktopChooser({folder, FilterEntries(Filter), FilterIndex, owner})) {
    if (!*answer) return false;
    FileName = (*answer)->Name;
    if ((*answer)->Entry != 0) FilterIndex = (*answer)->Entry;
    return true;
  }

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
    dialog.selectFile(ToQt(FileName));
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
  const TRect frame =
      CentredInArea({0, 0, size.width() + decoration.width(), size.height() + decoration.height()},
                    ToTRect(area));
  dialog.move(frame.Left, frame.Top);  // a widget's move places its frame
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
