// The desktop's own file chooser (GNOME's, KDE's and others') through the XDG desktop portal's
// FileChooser on the session bus. Asked directly rather than through Qt's portal theme, so that
// the folder to open in goes along (Qt 6.4's open dialog sends none) and the filter entry that
// the person chose comes back.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <optional>

#include "platform/qt/QtDesktop.h"

using namespace Qt::StringLiterals;

namespace {

// Names from the portal's interface descriptions (org.freedesktop.portal.FileChooser, Request).
const QString kPortal = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;
const QString kFileChooser = u"org.freedesktop.portal.FileChooser"_s;
const QString kRequest = u"org.freedesktop.portal.Request"_s;
// Its answers; GTK's chooser reports Escape and a closed window as "ended", not "cancelled".
enum : uint { kResponseChosen = 0, kResponseCancelled = 1, kResponseEnded = 2 };
// A filter's pattern kinds: a glob, or (1) a MIME type.
enum : uint { kGlobPattern = 0 };

// How long the portal may take to answer a call: it may be started by the first one.
constexpr int kCallTimeoutMs = 10'000;

// A filter entry as the portal takes it, (sa(us)): its text and its patterns.
struct PortalPattern {
  uint kind = kGlobPattern;
  QString pattern;
};
struct PortalFilter {
  QString text;
  QList<PortalPattern> patterns;
};

QDBusArgument& operator<<(QDBusArgument& out, const PortalPattern& pattern) {
  out.beginStructure();
  out << pattern.kind << pattern.pattern;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalPattern& pattern) {
  in.beginStructure();
  in >> pattern.kind >> pattern.pattern;
  in.endStructure();
  return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const PortalFilter& filter) {
  out.beginStructure();
  out << filter.text << filter.patterns;
  out.endStructure();
  return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalFilter& filter) {
  in.beginStructure();
  in >> filter.text >> filter.patterns;
  in.endStructure();
  return in;
}

}  // namespace

Q_DECLARE_METATYPE(PortalPattern)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

// The answer to one request, delivered by the portal's Response signal; it ends the wait.
class Request : public QObject {
  Q_OBJECT

 public:
  explicit Request(QDialog* waiting) : QObject(waiting), waiting_(waiting) {}
  uint code = kResponseEnded;  // until the portal answers
  QVariantMap results;

 public slots:
  void Response(uint response, const QVariantMap& values) {
    code = response;
    results = values;
    waiting_->accept();
  }

 private:
  QDialog* waiting_;
};

// Whether the desktop's chooser is wanted: on an X11 or Wayland desktop (off screen there is no
// desktop to show it), unless the person chose a Qt platform theme other than the portal's.
bool PortalWanted() {
  const QString platform = QGuiApplication::platformName();
  if (platform != u"xcb" && !platform.startsWith(u"wayland")) return false;
  const QString theme = qEnvironmentVariable("QT_QPA_PLATFORMTHEME");
  return theme.isEmpty() || theme == u"xdgdesktopportal" || theme == u"flatpak" || theme == u"snap";
}

// The owner's window as the portal names windows, so that the chooser stands over it. A
// Wayland window can be named only through an export that Qt 6.4 does not offer: none there.
QString ParentWindow(QWidget* owner) {
  if (QGuiApplication::platformName() != u"xcb") return {};
  return u"x11:"_s + QString::number(owner->window()->winId(), 16);
}

QList<PortalFilter> PortalFilters(const std::string& filter) {
  QList<PortalFilter> filters;
  for (const TFilterEntry& entry : FilterEntries(filter)) {
    PortalFilter portal{Q(entry.Text), {}};
    for (const QString& pattern : QtPatterns(entry))
      portal.patterns.push_back({kGlobPattern, pattern});
    filters.push_back(portal);
  }
  return filters;
}

// Each request's own last element of its path, so that its answer can be listened for before
// it is made.
QString NextToken() {
  static int requests = 0;
  return u"kestrum%1"_s.arg(++requests);
}

}  // namespace

std::optional<bool> ExecuteThroughPortal(TOpenDialog& dialog, QWidget* owner) {
  if (!PortalWanted()) return std::nullopt;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  qDBusRegisterMetaType<PortalPattern>();
  qDBusRegisterMetaType<QList<PortalPattern>>();
  qDBusRegisterMetaType<PortalFilter>();
  qDBusRegisterMetaType<QList<PortalFilter>>();

  const QList<PortalFilter> filters = PortalFilters(dialog.Filter);
  // The chosen file's folder, or the current one until a file is chosen (or when what was chosen
  // is no local file). Portals from version 4 of the interface open there; older ones leave the
  // folder to the desktop.
  const QFileInfo chosen(Q(dialog.FileName));
  const QString folder = chosen.isAbsolute() ? chosen.absolutePath() : QDir::currentPath();
  const QString token = NextToken();
  QVariantMap options{
      {u"handle_token"_s, token},
      {u"modal"_s, true},
      {u"filters"_s, QVariant::fromValue(filters)},
      {u"current_folder"_s, QFile::encodeName(folder).append('\0')},
  };
  if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size()) {
    options.insert(u"current_filter"_s, QVariant::fromValue(filters[dialog.FilterIndex - 1]));
  }

  // Never shown: while it runs, the program's windows take no input, as under Qt's own dialog.
  QDialog waiting(owner);
  waiting.setAttribute(Qt::WA_DontShowOnScreen);
  waiting.setWindowModality(Qt::ApplicationModal);
  auto* request = new Request(&waiting);
  const auto listen = [&](const QString& path, bool on) {
    const char* slot = SLOT(Response(uint, QVariantMap));
    on ? bus.connect(kPortal, path, kRequest, u"Response"_s, request, slot)
       : bus.disconnect(kPortal, path, kRequest, u"Response"_s, request, slot);
  };
  const QString sender = bus.baseService().mid(1).replace(u'.', u'_');
  const QString expected = kPortalPath + u"/request/"_s + sender + u'/' + token;
  listen(expected, true);

  QDBusMessage open =
      QDBusMessage::createMethodCall(kPortal, kPortalPath, kFileChooser, u"OpenFile"_s);
  open << ParentWindow(owner) << QCoreApplication::translate("QFileDialog", "Open") << options;
  // The call starts a portal that is installed but not running yet. An error (no portal on
  // the bus, or none with a file chooser, or a refusal) leaves Browse to Qt's own dialog.
  const QDBusMessage reply = bus.call(open, QDBus::Block, kCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    listen(expected, false);
    return std::nullopt;
  }
  const QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
  if (path != expected) listen(path, true);  // a portal that chose the path itself

  // A portal that goes away leaves no answer to wait for.
  QDBusServiceWatcher watcher(kPortal, bus, QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &waiting, &QDialog::reject);
  waiting.exec();
  listen(expected, false);
  if (path != expected) listen(path, false);

  const QStringList uris = request->results.value(u"uris"_s).toStringList();
  if (request->code != kResponseChosen || uris.isEmpty()) return false;
  const QUrl uri(uris.front());
  // A file that is not local stays as the portal named it: Compute then says it cannot open it.
  dialog.FileName = (uri.isLocalFile() ? uri.toLocalFile() : uris.front()).toStdString();
  if (request->results.contains(u"current_filter"_s)) {
    const auto current = qdbus_cast<PortalFilter>(request->results.value(u"current_filter"_s));
    for (qsizetype i = 0; i < filters.size(); i++) {
      if (filters[i].text == current.text) dialog.FilterIndex = static_cast<int>(i) + 1;
    }
  }
  return true;
}

#include "Portal.moc"
