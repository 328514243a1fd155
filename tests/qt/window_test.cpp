// The checker window, headless: its start state, Compute and Browse as a person uses them, the
// error box, and the small rules behind them (the title, the full stop, the scaling, the hex).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <map>

#include "UnitMain.h"
#include "desktop_support.h"
#include "platform/qt/Filters.h"
#include "platform/qt/QtDesktop.h"
#include "support.h"

// Lets GoogleTest print Qt's strings readably.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline std::ostream& operator<<(std::ostream& out, const QRect& r) {
  return out << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}
inline void PrintTo(const QRect& r, std::ostream* out) {
  *out << r;
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
  *out << '{' << list.join(u", ").toStdString() << '}';
}
QT_END_NAMESPACE

using namespace Qt::StringLiterals;

namespace {

const std::string kPrompt = "请选择需要校验的文件...";
const std::string kNotFound = "打开指定文件失败! 请重新选择文件...";
const std::string kComputing = "正在计算校验码....";
const std::string kComputingLarge = "正在计算校验码(文件较大，请耐心等待)....";

// Runs an action on the next modal window (dialog or box) once it is on the screen. The timer
// belongs to its owner and stops with it, so that it never fires in a later test; a modal
// window that does not come within the deadline is a failure.
class NextModal {
 public:
  NextModal() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
        timer_.stop();
        act_(modal);
      } else if (deadline_.hasExpired(10'000)) {
        timer_.stop();
        ADD_FAILURE() << "no dialog or box came";
      }
    });
  }
  void Then(std::function<void(QWidget*)> act) {
    act_ = std::move(act);
    deadline_.start();
    timer_.start();
  }
  void Stop() { timer_.stop(); }

 private:
  QTimer timer_;
  QElapsedTimer deadline_;
  std::function<void(QWidget*)> act_;
};

// The Qt widgets behind the window and its controls.
struct QtWindow {
  explicit QtWindow(TFrmKestrum& window)
      : form(QtWidget(&window)),
        Bevel1(QtWidget<QFrame>(window.ui.Bevel1)),
        Image1(QtWidget<QLabel>(window.ui.Image1)),
        EditFn(QtWidget<QLineEdit>(window.ui.EditFn)),
        EditMd5(QtWidget<QLineEdit>(window.ui.EditMd5)),
        btnOpen(QtWidget<QPushButton>(window.ui.btnOpen)),
        btnMd5(QtWidget<QPushButton>(window.ui.btnMd5)) {}
  QWidget* form;
  QFrame* Bevel1;
  QLabel* Image1;
  QLineEdit *EditFn, *EditMd5;
  QPushButton *btnOpen, *btnMd5;
};

// Records the text of an edit each time it is painted.
struct PaintRecorder : QObject {
  std::vector<std::string> painted;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      painted.push_back(static_cast<QLineEdit*>(watched)->text().toStdString());
    return false;
  }
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    qt.form->show();
    qt.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(qt.form));
    QApplication::processEvents();
  }
  void TearDown() override { onNextModal.Stop(); }
  void Compute(const std::string& name) {
    form.ui.EditFn->SetText(name);
    QTest::mouseClick(qt.btnMd5, Qt::LeftButton);
  }
  std::string Result() { return form.ui.EditMd5->Text(); }
  // At the screen's density: the font of 8 points, a layout that a person can use, the banner
  // drawn for the screen's own pixels from a rendering at least as large, never enlarged.
  void ExpectLayoutAtTheScreensDensity() {
    const int dpi = qt.form->logicalDpiY();
    RecordProperty("dpi", dpi);
    EXPECT_EQ(qt.form->font().pixelSize(), FontPixelsOf8Points(dpi));
    ExpectUsableLayout(ToTRect(qt.form->rect()), SeenControls(), std::to_string(dpi) + " ppi");

    const qreal ratio = qt.form->devicePixelRatioF();
    const QSize pixels = (QSizeF(qt.Image1->size()) * ratio).toSize();
    const QPixmap drawn = qt.Image1->pixmap();
    EXPECT_EQ(drawn.size(), pixels);
    EXPECT_EQ(drawn.devicePixelRatio(), ratio);
    const QImage rendering(
        QString::fromStdString(PictureAt(":/kestrum/banner.bmp", 19, pixels.height())));
    ASSERT_FALSE(rendering.isNull());
    if (pixels.height() <= 38) {
      EXPECT_GE(rendering.height(), pixels.height()) << "never enlarged";
    }
    if (rendering.size() == pixels) {
      EXPECT_EQ(drawn.toImage().convertToFormat(QImage::Format_RGB32),
                rendering.convertToFormat(QImage::Format_RGB32))
          << "a rendering of the very size is shown as it is";
    }
  }
  // The controls as a person sees them: places, and the room inside each text control's frame
  // and margins, with the texts it may show in its own font.
  std::map<std::string, TSeen> SeenControls() const {
    const auto texts = TextsShown();
    std::map<std::string, TSeen> seen;
    for (QWidget* control : std::initializer_list<QWidget*>{qt.Bevel1, qt.Image1, qt.EditFn,
                                                            qt.EditMd5, qt.btnOpen, qt.btnMd5}) {
      const std::string name = control->objectName().toStdString();
      TSeen& one = seen[name];
      one.place = ToTRect(control->geometry());
      QRect room = control->contentsRect();
      if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        room = room.marginsRemoved(edit->textMargins());
        room.adjust(2, 0, -2, 0);  // QLineEdit's own horizontal margin
      } else if (qobject_cast<QPushButton*>(control)) {
        const int frame = control->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const int margin = control->style()->pixelMetric(QStyle::PM_ButtonMargin);
        room.adjust(frame + margin / 2, frame, -frame - margin / 2, -frame);
      }
      one.roomWidth = room.width();
      one.roomHeight = room.height();
      if (texts.contains(name)) {
        const QFontMetrics metrics(control->font());
        for (const std::string& text : texts.at(name)) {
          const QString shown = ToQt(text);
          one.texts.emplace_back(text,
                                 TRect{0, 0, metrics.horizontalAdvance(shown), metrics.height()});
        }
      }
    }
    return seen;
  }
  // Each control and its place in the Designer form.
  std::vector<std::pair<QWidget*, TRect>> StoredPlaces() const {
    return {{qt.Bevel1, {8, 8, 441, 121}},   {qt.Image1, {168, 96, 267, 19}},
            {qt.EditFn, {16, 19, 337, 21}},  {qt.EditMd5, {16, 48, 337, 21}},
            {qt.btnOpen, {360, 18, 75, 21}}, {qt.btnMd5, {360, 48, 75, 21}}};
  }

  TFrmKestrum form;
  QtWindow qt{form};
  ScratchDir dir;
  NextModal onNextModal;
};

TEST_F(Window, StartsWithItsStoredLayout) {
  EXPECT_EQ(qt.form->windowTitle(), u"Kestrum"_s);
  EXPECT_EQ(qt.form->geometry(), QRect(385, 315, 456, 135));
  EXPECT_EQ(qt.form->minimumSize(), qt.form->maximumSize()) << "the size is fixed";
  EXPECT_FALSE(qt.form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(qt.form->windowFlags() & Qt::WindowMinimizeButtonHint);

  for (const auto& [control, place] : StoredPlaces())
    EXPECT_EQ(control->geometry(), ToQt(place)) << control->objectName().toStdString();

  EXPECT_EQ(form.ui.EditFn->Text(), kPrompt);
  EXPECT_EQ(Result(), "校验结果");
  EXPECT_EQ(qt.btnOpen->text(), u"浏览..."_s);
  EXPECT_EQ(qt.btnMd5->text(), u"计算"_s);
  EXPECT_TRUE(qt.EditMd5->isReadOnly());
  EXPECT_FALSE(qt.EditFn->isReadOnly());
  EXPECT_EQ(qt.EditMd5->palette().color(QPalette::Base),
            qt.form->palette().color(QPalette::Window));
  EXPECT_NE(qt.EditFn->palette().color(QPalette::Base), qt.form->palette().color(QPalette::Window));
  EXPECT_FALSE(qt.Image1->pixmap().isNull());
  EXPECT_EQ(qt.form->font().pixelSize(), 11);
}

// Run at 96, 120, 144 and 192 pixels per inch, and under a scale factor of 2.
TEST_F(Window, LayoutFollowsTheScreensDensity) {
  ExpectLayoutAtTheScreensDensity();
}

// Moved to a screen of another density, the window is laid out as one started there.
TEST_F(Window, MovedToAScreenOfAnotherDensityItIsLaidOutAgain) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.size() < 2) GTEST_SKIP() << "one screen";
  QScreen* other = screens[1];
  ASSERT_NE(other->logicalDotsPerInchY(), qt.form->logicalDpiY());
  qt.form->move(other->geometry().topLeft() + QPoint(40, 30));
  EXPECT_TRUE(QTest::qWaitFor([&] { return qt.form->screen() == other; }, 5000));
  EXPECT_EQ(qt.form->logicalDpiY(), qRound(other->logicalDotsPerInchY()));
  ExpectLayoutAtTheScreensDensity();
}

TEST_F(Window, FocusStartsInTheFileNameWithItsTextSelected) {
  EXPECT_EQ(QApplication::focusWidget(), qt.EditFn);
  EXPECT_EQ(qt.EditFn->selectedText().toStdString(), kPrompt);
  QTest::keyClicks(qt.EditFn, "/tmp/x");  // the first key replaces the prompt
  EXPECT_EQ(form.ui.EditFn->Text(), "/tmp/x");
}

TEST_F(Window, TabVisitsTheControlsInOrderAndSelectsEditText) {
  form.ui.EditMd5->SetText("0123456789abcdef0123456789abcdef");
  const QWidget* order[] = {qt.EditMd5, qt.btnOpen, qt.btnMd5, qt.EditFn};
  for (const QWidget* expected : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), expected);
  }
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(qt.EditMd5->selectedText(), u"0123456789abcdef0123456789abcdef"_s);

  QTest::keyClicks(qt.EditMd5, "typed");  // the result cannot be typed over
  EXPECT_EQ(Result(), "0123456789abcdef0123456789abcdef");

  QTest::mouseClick(qt.EditFn, Qt::LeftButton);  // a click places the caret only
  EXPECT_EQ(QApplication::focusWidget(), qt.EditFn);
  EXPECT_TRUE(qt.EditFn->selectedText().isEmpty());
}

TEST_F(Window, ComputeShowsTheNotFoundMessageForWhatIsNoFile) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  const std::string names[] = {kPrompt,
                               "",
                               (dir / "folder").string(),
                               (dir / "missing").string(),
                               (dir / "fifo").string(),
                               (dir / "*").string()};
  for (const auto& name : names) {
    form.ui.EditMd5->SetText("before");
    Compute(name);
    EXPECT_EQ(Result(), kNotFound) << name;
    EXPECT_EQ(form.ui.EditFn->Text(), name) << "the file name is left alone";
  }
}

TEST_F(Window, ComputePaintsTheStatusThenShowsTheCheckCode) {
  std::filesystem::create_directory(dir / "sub");
  WriteFile(dir / "sub" / "plain.bin", Pattern(5000));
  WriteFile(dir / "校验 文件.txt", Pattern(70000));
  for (auto [name, size] : {std::pair{"limit.bin", 104'857'600}, {"over.bin", 104'857'601}}) {
    WriteFile(dir / name, {});
    ASSERT_EQ(::truncate((dir / name).c_str(), size), 0);
  }
  CurrentDirectory inside(dir.path());

  const struct {
    std::string name;  // as typed
    std::string file;  // the file it names
    std::string status;
  } cases[] = {
      {"sub/plain.bin", "sub/plain.bin", kComputing},
      {(dir / "校验 文件.txt").string(), "校验 文件.txt", kComputing},
      {(dir / "limit.bin").string(), "limit.bin", kComputing},
      {"./over.bin", "over.bin", kComputingLarge},
  };
  PaintRecorder recorder;
  qt.EditMd5->installEventFilter(&recorder);
  for (const auto& test : cases) {
    recorder.painted.clear();
    qt.btnMd5->setFocus();
    Compute(test.name);
    // Painted while the command ran: the status, and nothing after it until the command is done.
    EXPECT_EQ(recorder.painted.empty() ? "nothing painted" : recorder.painted.back(), test.status)
        << test.name;
    EXPECT_EQ(Result(), Md5sum(dir / test.file)) << test.name;
    EXPECT_EQ(form.ui.EditFn->Text(), test.name);
    EXPECT_EQ(QApplication::focusWidget(), qt.btnMd5) << "the focus stays";
  }
}

TEST_F(Window, ButtonsClickOnSpaceAndEnterButEnterInAnEditDoesNothing) {
  WriteFile(dir / "f", Pattern(10));
  form.ui.EditFn->SetText((dir / "f").string());
  QTest::keyClick(qt.EditFn, Qt::Key_Return);
  QTest::keyClick(qt.EditFn, Qt::Key_Escape);
  EXPECT_EQ(Result(), "校验结果");
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    form.ui.EditMd5->SetText("");
    qt.btnMd5->setFocus();
    QTest::keyClick(qt.btnMd5, key);
    EXPECT_EQ(Result(), Md5sum(dir / "f")) << key;
  }
}

TEST_F(Window, FileHeldElsewhereShowsTheErrorBoxAndTheWindowGoesOn) {
  WriteFile(dir / "held.bin", Pattern(10));
  const int holder = ::open((dir / "held.bin").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  QString title, text;
  QMessageBox::Icon icon{};
  int buttons = 0;
  onNextModal.Then([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Ok)->click();
  });
  Compute((dir / "held.bin").string());
  EXPECT_EQ(title, u"window_tests"_s);  // the title rule applied to this executable's name
  EXPECT_EQ(text.toStdString(), "Cannot open file \"" + (dir / "held.bin").string() +
                                    "\". Resource temporarily unavailable.");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(Result(), kComputing) << "the status stays";

  ::close(holder);
  Compute((dir / "held.bin").string());
  EXPECT_EQ(Result(), Md5sum(dir / "held.bin"));
}

// What a screen reader is told of the window: roles, names and states in the stored layout,
// and the focus moving in tab order.
TEST_F(Window, ScreenReadersCanNameEveryControl) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(qt.form);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->role(), QAccessible::Window);
  EXPECT_EQ(window->text(QAccessible::Name), u"Kestrum"_s);

  const struct {
    QWidget* control;
    QAccessible::Role role;
    QString name;
    bool focusable, readOnly;
  } controls[] = {
      {qt.EditFn, QAccessible::EditableText, u"文件名"_s, true, false},
      {qt.EditMd5, QAccessible::EditableText, u"校验结果"_s, true, true},
      {qt.btnOpen, QAccessible::Button, u"浏览..."_s, true, false},
      {qt.btnMd5, QAccessible::Button, u"计算"_s, true, false},
      {qt.Image1, QAccessible::Graphic, u"Kestrum 横幅"_s, false, true},  // a picture is read only
  };
  for (const auto& c : controls) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(c.control);
    ASSERT_NE(control, nullptr) << c.name.toStdString();
    EXPECT_EQ(control->role(), c.role) << c.name.toStdString();
    EXPECT_EQ(control->text(QAccessible::Name), c.name);
    EXPECT_EQ(control->state().focusable, c.focusable) << c.name.toStdString();
    EXPECT_EQ(control->state().readOnly, c.readOnly) << c.name.toStdString();
    EXPECT_EQ(control->parent()->object(), qt.form) << c.name.toStdString();
  }

  QStringList order;
  for (int i = 0; i < 4; i++) {
    order << QAccessible::queryAccessibleInterface(QApplication::focusWidget())
                 ->text(QAccessible::Name);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(order, (QStringList{u"文件名"_s, u"校验结果"_s, u"浏览..."_s, u"计算"_s}));
}

// CTest runs this once more with a scale factor that makes the stored place reach past the
// screen: the window moves just enough to lie inside it, and the dialog is no larger than it.
TEST_F(Window, WindowAndDialogLieInsideTheScreen) {
  const QRect screen = qt.form->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(qt.form->geometry())) << qt.form->geometry() << " on " << screen;
  if (QRect(385, 315, 456, 135).intersected(screen) == QRect(385, 315, 456, 135)) {
    EXPECT_EQ(qt.form->geometry().topLeft(), QPoint(385, 315)) << "the stored place when it fits";
  }
  QRect dialogPlace;
  onNextModal.Then([&](QWidget* dialog) {
    dialogPlace = dialog->frameGeometry();
    static_cast<QDialog*>(dialog)->reject();
  });
  form.btnOpenClick(nullptr);
  EXPECT_TRUE(screen.contains(dialogPlace)) << dialogPlace << " on " << screen;
  // Two thirds of the screen, where that is more than the dialog asks for.
  EXPECT_GE(dialogPlace.width(), screen.width() * 2 / 3);
  EXPECT_GE(dialogPlace.height(), screen.height() * 2 / 3);
}

// Every column of the dialog's listing shows its texts whole, in any language: the size, the
// type and the date are widened to what they show (Qt sizes them for short English texts).
TEST_F(Window, DialogShowsItsColumnsWhole) {
  WriteFile(dir / "a plain text file.txt", Pattern(952));
  WriteFile(dir / "larger.bin", Pattern(1234567));
  std::filesystem::create_directory(dir / "folder");
  CurrentDirectory inside(dir.path());
  std::vector<std::string> cut;
  int rows = 0;
  onNextModal.Then([&](QWidget* dialog) {
    auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
    ASSERT_NE(view, nullptr);
    const auto whole = [&] {
      cut.clear();
      rows = view->model()->rowCount(view->rootIndex());
      for (int row = 0; row < rows; row++) {
        for (int column = 0; column < 4; column++) {
          const QModelIndex index = view->model()->index(row, column, view->rootIndex());
          if (view->sizeHintForIndex(index).width() > view->columnWidth(column)) {
            cut.push_back(index.data().toString().toStdString());
          }
        }
      }
      return rows == 3 && cut.empty();
    };
    (void)QTest::qWaitFor(whole, 5000);  // what it shows is checked below
    static_cast<QDialog*>(dialog)->reject();
  });
  form.btnOpenClick(nullptr);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(cut, std::vector<std::string>{}) << "cut short";
}

// Browse: the dialog's file name and filter, as a person would set them, then OK or Cancel.
struct Choice {
  std::string fileName;  // typed into the dialog's file name field; empty: leave it
  int filter;            // the filter entry to pick, from 1; 0: leave it
  bool confirm;
};
struct Seen {
  QString fileName;  // what the dialog offered in its file name field
  QString filter;
  QStringList listed;  // the names it listed
};

// Opens the dialog with Browse and records what it offers; then picks the filter entry, waits
// until the listing is `listing` (when given), records it, types the name and confirms or cancels.
Seen Browse(TFrmKestrum& form, NextModal& onNextModal, const Choice& choice,
            const QStringList& listing = {}) {
  Seen seen;
  onNextModal.Then([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    auto* nameEdit = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
    ASSERT_TRUE(nameEdit && view);
    seen.fileName = nameEdit->text();
    seen.filter = dialog->selectedNameFilter();

    if (choice.filter) dialog->selectNameFilter(dialog->nameFilters()[choice.filter - 1]);
    auto listed = [&] {
      QStringList names;
      for (int row = 0; row < view->model()->rowCount(view->rootIndex()); row++) {
        names << view->model()->index(row, 0, view->rootIndex()).data().toString();
      }
      names.sort();
      return names;
    };
    if (!listing.isEmpty()) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == listing; }, 5000));
    }
    seen.listed = listed();

    if (!choice.fileName.empty()) {
      // Typed as a person types: into the focused field, over its selected text.
      dialog->activateWindow();
      nameEdit->setFocus();
      EXPECT_TRUE(QTest::qWaitFor([&] { return nameEdit->hasFocus(); }, 5000));
      nameEdit->selectAll();
      QTest::keyClicks(nameEdit, QString::fromStdString(choice.fileName));
    }
    if (choice.confirm) {
      QTest::keyClick(nameEdit, Qt::Key_Return);
    } else {
      dialog->reject();
    }
  });
  QTest::mouseClick(QtWidget(form.ui.btnOpen), Qt::LeftButton);
  return seen;
}

TEST_F(Window, BrowseFillsInTheChosenPathAndRemembersItsChoices) {
  for (const char* name : {"Makefile", "notes.text", "notes.txt"}) WriteFile(dir / name, {1});
  const QString all = u"所有文件 (*)"_s, text = u"文本文件 (*.text)"_s;
  const QStringList everything{u"Makefile"_s, u"notes.text"_s, u"notes.txt"_s};
  CurrentDirectory inside(dir.path());  // where the dialog opens the first time
  form.ui.EditMd5->SetText("unchanged");

  // Cancelled: nothing changes.
  Browse(form, onNextModal, {"Makefile", 0, false});
  EXPECT_EQ(form.ui.EditFn->Text(), kPrompt);

  // The first entry lists every file, a name with no dot too; OK puts the full path in.
  Seen seen = Browse(form, onNextModal, {"Makefile", 0, true}, everything);
  EXPECT_EQ(seen.filter, all);
  EXPECT_EQ(seen.listed, everything);
  EXPECT_EQ(form.ui.EditFn->Text(), (dir / "Makefile").string());
  EXPECT_EQ(Result(), "unchanged");

  // The file chosen last is offered again; the second entry lists only names ending in .text.
  seen = Browse(form, onNextModal, {"notes.text", 2, true}, {u"notes.text"_s});
  EXPECT_EQ(seen.fileName, u"Makefile"_s);
  EXPECT_EQ(seen.listed, QStringList{u"notes.text"_s});
  EXPECT_EQ(form.ui.EditFn->Text(), (dir / "notes.text").string());

  // The second entry and the last path come back; a cancelled run with other choices keeps them.
  seen = Browse(form, onNextModal, {"Makefile", 1, false});
  EXPECT_EQ(seen.filter, text);
  EXPECT_EQ(seen.fileName, u"notes.text"_s);
  seen = Browse(form, onNextModal, {"", 0, false});
  EXPECT_EQ(seen.filter, text);
  EXPECT_EQ(seen.fileName, u"notes.text"_s);
  EXPECT_EQ(form.ui.EditFn->Text(), (dir / "notes.text").string());

  // A name that does not exist may be chosen.
  Browse(form, onNextModal, {"new.bin", 1, true});
  EXPECT_EQ(form.ui.EditFn->Text(), (dir / "new.bin").string());
}

// Qt's own dialogs and boxes speak the user's language, as the system's do. CTest runs this once
// in C.UTF-8 and once in zh_CN.UTF-8.
TEST(Translations, PlatformDialogsFollowTheUsersLanguage) {
  const bool chinese = QLocale().language() == QLocale::Chinese;
  TFrmKestrum form;
  QStringList buttons, labels;
  NextModal onNextModal;
  onNextModal.Then([&](QWidget* dialog) {
    for (auto* box : dialog->findChildren<QDialogButtonBox*>()) {
      for (auto* button : box->buttons()) buttons << button->text();
    }
    for (auto* label : dialog->findChildren<QLabel*>()) labels << label->text();
    static_cast<QDialog*>(dialog)->reject();
  });
  form.btnOpenClick(nullptr);
  buttons.sort();
  const QStringList expected =
      chinese ? QStringList{u"取消"_s, u"打开(&O)"_s} : QStringList{u"&Open"_s, u"Cancel"_s};
  EXPECT_EQ(buttons, expected);
  EXPECT_TRUE(labels.contains(chinese ? u"文件名称(&N)："_s : u"File &name:"_s))
      << labels.join(u' ').toStdString();
}

TEST(CheckerRules, DigestToHex) {
  TDigest digest{0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                 0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  EXPECT_EQ(DigestToHex(digest), "d41d8cd98f00b204e9800998ecf8427e");
  digest.fill(0);
  EXPECT_EQ(DigestToHex(digest), std::string(32, '0'));
  digest.fill(0xff);
  EXPECT_EQ(DigestToHex(digest), std::string(32, 'f'));
}

TEST(CheckerRules, QueryFileSizeTakesTheNameLiterally) {
  ScratchDir dir;
  WriteFile(dir / "a.bin", Pattern(123));
  EXPECT_EQ(QueryFileSize((dir / "a.bin").string()), 123u);
  EXPECT_EQ(QueryFileSize((dir / "*.bin").string()), 0u);
  EXPECT_EQ(QueryFileSize((dir / "a.bi?").string()), 0u);
  EXPECT_EQ(QueryFileSize((dir / "missing").string()), 0u);
}

// A form designed like the window, with a font whose text height is not 13: places and sizes
// scale, but an auto-sized picture keeps its picture's size.
TEST(QtDesktop, AutoSizedPictureScalesWithTheTextHeight) {
  struct Form : TForm {
    TImage* image;
    TEdit* edit;
    explicit Form(int points) {
      image = Add<TImage>({.Name = "image",
                           .Bounds = {168, 96, 10, 10},  // taken from the picture
                           .Picture = ":/kestrum/banner.bmp",
                           .AutoSize = true});
      edit = Add<TEdit>({.Name = "edit", .Bounds = {16, 19, 337, 21}});
      ApplyLayout({.Caption = "scaled",
                   .Bounds = {0, 0, 456, 135},
                   .FontName = "MS Sans Serif",
                   .FontPoints = points});
    }
  };
  for (int points : {6, 7, 12, 16}) {
    Form form(points);
    const int textHeight = QFontMetrics(QtWidget(&form)->font()).height();
    ASSERT_NE(textHeight, 13) << points;
    const auto scaled = [&](const TRect& r) { return ToQt(ScaleByTextHeight(r, textHeight)); };
    EXPECT_EQ(QtWidget(form.edit)->geometry(), scaled({16, 19, 337, 21})) << points;
    EXPECT_EQ(QtWidget(form.image)->geometry(), scaled({168, 96, 267, 19})) << points;
    EXPECT_EQ(QtWidget<QLabel>(form.image)->pixmap().size(), scaled({0, 0, 267, 19}).size())
        << "drawn at its place's size, at " << points << " points";
    EXPECT_EQ(QtWidget(&form)->size(), scaled({0, 0, 456, 135}).size()) << points;
  }
}

TEST(QtDesktop, FilterTextInQtsForm) {
  EXPECT_EQ(QtNameFilters("所有文件|*.*|文本文件|*.text"),
            (QStringList{u"所有文件 (*)"_s, u"文本文件 (*.text)"_s}));
  EXPECT_EQ(QtNameFilters("Pictures|*.png;*.bmp"), QStringList{u"Pictures (*.png *.bmp)"_s});
  EXPECT_EQ(QtNameFilters(""), QStringList{});
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // An empty home folder, with no configuration folder named apart from it.
  ScratchDir scratch;
  std::filesystem::create_directory(scratch / "home");
  std::filesystem::create_directory(scratch / "runtime");
  std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
  ::setenv("HOME", (scratch / "home").c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("XDG_RUNTIME_DIR", (scratch / "runtime").c_str(), 1);
  ::unsetenv("LANGUAGE");  // the caller's would choose the texts under test
  Application->Initialize();
  int status = RUN_ALL_TESTS();
  Application->Finalize();
  // Kestrum keeps no state: after the tests (Browse confirmed and cancelled, Compute) and the
  // toolkit's end, nothing was made under HOME.
  for (const auto& made : std::filesystem::recursive_directory_iterator(scratch / "home")) {
    std::fprintf(stderr, "FAIL: written under HOME: %s\n", made.path().c_str());
    status = 1;
  }
  return status;
}
