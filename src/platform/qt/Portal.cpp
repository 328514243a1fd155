// The desktop's own file chooser (GNOME's, KDE's and others') through the XDG desktop portal's
// FileChooser on the session bus. Asked directly rather than through Qt's portal theme, so that
// the folder to open in goes along (Qt 6.4's open dialog sends none) and the filter entry that
// the person chose comes back. The call and its answer are awaited in a hidden modal wait, so
// that the windows repaint while a portal starts, and the wait ends whatever the portal does:
// answers before its reply, never replies, or leaves the bus.
#include "platform/qt/Portal.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QUrl>
#include <optional>

#include "platform/qt/Filters.h"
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

// How long the portal may take to reply to a call: it may be started by the first one.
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

struct PortalResponse {
  uint code = kResponseEnded;
  QVariantMap results;
};

// The portal's answers while the program waits, by their requests' paths. Listened for from
// before the call and whatever their path: a portal may answer before its reply names the
// request, and an old one names a path of its own choosing. The one awaited ends the wait.
class Responses : public QObject {
  Q_OBJECT

 public:
  explicit Responses(QDialog* waiting) : QObject(waiting), waiting_(waiting) {}

  // Waits for the answer on PATH too (the path asked for, then the one the reply names).
  void Await(const QString& path) {
    awaited_ << path;
    if (Found()) waiting_->accept();
  }

  // The answer to the request, once the portal has given it.
  const PortalResponse* Found() const {
    for (const QString& path : awaited_) {
      if (const auto found = byPath_.find(path); found != byPath_.end()) return &*found;
    }
    return nullptr;
  }

 public slots:
  void Response(uint code, const QVariantMap& results, const QDBusMessage& signal) {
    byPath_.insert(signal.path(), {code, results});
    if (Found()) waiting_->accept();
  }

 private:
  QDialog* waiting_;
  QStringList awaited_;
  QHash<QString, PortalResponse> byPath_;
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
  if (!owner || QGuiApplication::platformName() != u"xcb") return {};
  return u"x11:"_s + QString::number(owner->window()->winId(), 16);
}

QList<PortalFilter> PortalFilters(const std::vector<TFilterEntry>& entries) {
  QList<PortalFilter> filters;
  for (const TFilterEntry& entry : entries) {
    PortalFilter portal{ToQt(entry.Text), {}};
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

// Withdraws a request whose call timed out, so that a portal that gets to it late shows no
// chooser that nobody waits for. Sent as the call was, with the bus free to start the portal:
// while the bus is still starting it, the message waits behind the call for the portal being
// started, where one sent without would be dropped.
void CloseRequest(const QDBusConnection& bus, const QString& path) {
  bus.send(QDBusMessage::createMethodCall(kPortal, path, kRequest, u"Close"_s));
}

ChooserAnswer AnswerFrom(const PortalResponse& response, const QList<PortalFilter>& filters) {
  const QStringList uris = response.results.value(u"uris"_s).toStringList();
  if (response.code != kResponseChosen || uris.isEmpty()) return std::nullopt;
  const QUrl uri(uris.front());
  // A file that is not local stays as the portal named it: Compute then says it cannot open it.
  ChosenFile chosen{(uri.isLocalFile() ? uri.toLocalFile() : uris.front()).toStdString()};
  if (response.results.contains(u"current_filter"_s)) {
    const auto current = qdbus_cast<PortalFilter>(response.results.value(u"current_filter"_s));
    for (qsizetype i = 0; i < filters.size(); i++) {
      if (filters[i].text == current.text) chosen.Entry = static_cast<int>(i) + 1;
    }
  }
  return chosen;
}

}  // namespace

std::optional<ChooserAnswer> AskDesktopChooser(const ChooserQuestion& question) {
  if (!PortalWanted()) return std::nullopt;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  qDBusRegisterMetaType<PortalPattern>();
  qDBusRegisterMetaType<QList<PortalPattern>>();
  qDBusRegisterMetaType<PortalFilter>();
  qDBusRegisterMetaType<QList<PortalFilter>>();

  const QList<PortalFilter> filters = PortalFilters(question.Entries);
  const QString token = NextToken();
  // Portals from version 4 of the interface open in the folder; older ones leave it to the
  // desktop.
  QVariantMap options{
      {u"handle_token"_s, token},
      {u"modal"_s, true},
      {u"filters"_s, QVariant::fromValue(filters)},
      {u"current_folder"_s, QFile::encodeName(question.Folder).append('\0')},
  };
  if (question.Entry >= 1 && question.Entry <= filters.size()) {
    options.insert(u"current_filter"_s, QVariant::fromValue(filters[question.Entry - 1]));
  }

  // Never shown: while it runs, the program's windows take no input, as under Qt's own dialog.
  QDialog waiting(question.Owner);
  waiting.setAttribute(Qt::WA_DontShowOnScreen);
  waiting.setWindowModality(Qt::ApplicationModal);
  auto* responses = new Responses(&waiting);
  const char* slot = SLOT(Response(uint, QVariantMap, QDBusMessage));
  bus.connect(kPortal, QString(), kRequest, u"Response"_s, responses, slot);
  const QString sender = bus.baseService().mid(1).replace(u'.', u'_');
  const QString asked = kPortalPath + u"/request/"_s + sender + u'/' + token;
  responses->Await(asked);
  // A portal that leaves the bus, or hands its name to another (`--replace`, a session
  // restart), leaves no answer to wait for, whenever it does. A name that gains its first owner
  // is the portal that the call starts.
  QDBusServiceWatcher watcher(kPortal, bus, QDBusServiceWatcher::WatchForOwnerChange);
  QObject::connect(&watcher, &QDBusServiceWatcher::serviceOwnerChanged, &waiting,
                   [&](const QString&, const QString& oldOwner, const QString&) {
                     if (!oldOwner.isEmpty()) waiting.reject();
                   });

  QDBusMessage open =
      QDBusMessage::createMethodCall(kPortal, kPortalPath, kFileChooser, u"OpenFile"_s);
  open << ParentWindow(question.Owner) << QCoreApplication::translate("QFileDialog", "Open")
       << options;
  // The call may start a portal that is installed but not running yet. An error (no portal on
  // the bus, none with a file chooser, a refusal, no reply in time) leaves Browse to Qt's own
  // dialog.
  QDBusPendingCallWatcher call(bus.asyncCall(open, kCallTimeoutMs));
  QObject::connect(&call, &QDBusPendingCallWatcher::finished, &waiting, [&] {
    if (call.isError()) {
      waiting.reject();
    } else {
      responses->Await(call.reply().arguments().value(0).value<QDBusObjectPath>().path());
    }
  });
  waiting.exec();
  bus.disconnect(kPortal, QString(), kRequest, u"Response"_s, responses, slot);

  if (const PortalResponse* response = responses->Found()) return AnswerFrom(*response, filters);
  if (!call.isFinished()) return std::nullopt;  // the portal left before its reply
  if (!call.isError()) return ChooserAnswer{};  // it left while its chooser showed
  if (call.error().type() == QDBusError::NoReply) CloseRequest(bus, asked);
  return std::nullopt;
}

#include "Portal.moc"
