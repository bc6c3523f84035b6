#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QByteArray>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

#include "tests/ui_harness/ui_test_main.h"
#include "ui/startup/session_bus_check.h"

/// Which session buses the check finds silent: the addresses it reads,
/// buses that answer, never answer or are not there.
class SessionBusCheckTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void findsOnlyASilentBusSilent_data();
  void findsOnlyASilentBusSilent();

 private:
  QByteArray saved_address_;
  QByteArray saved_runtime_;
};

namespace {

// What listens at the bus's address.
enum class Bus {
  kSilent,   // accepts connections (the kernel's backlog) and reads nothing
  kAnswers,  // answers the first line of the handshake, as a bus refusing it
  kNone,     // nothing: the socket is not there
};

// A listening Unix socket at `path`, or in the abstract namespace as
// `name`; with Bus::kAnswers a thread answers the first connection.
class BusSocket {
 public:
  BusSocket(Bus bus, const std::string& path, const std::string& name) {
    if (bus == Bus::kNone) return;
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socklen_t length;
    if (!name.empty()) {
      std::memcpy(address.sun_path + 1, name.data(), name.size());
      length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    } else {
      std::memcpy(address.sun_path, path.data(), path.size());
      length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    }
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 4) != 0) {
      qFatal("cannot listen at the bus's address");
    }
    if (bus == Bus::kAnswers) {
      answerer_ = std::thread([fd = fd_] {
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0) return;
        char line[256];
        if (::read(client, line, sizeof line) > 0) {
          constexpr char kRejected[] = "REJECTED EXTERNAL\r\n";
          (void)!::write(client, kRejected, sizeof kRejected - 1);
        }
        ::close(client);
      });
    }
  }
  ~BusSocket() {
    if (answerer_.joinable()) answerer_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  BusSocket(const BusSocket&) = delete;
  BusSocket& operator=(const BusSocket&) = delete;

 private:
  int fd_ = -1;
  std::thread answerer_;
};

}  // namespace

Q_DECLARE_METATYPE(Bus)

void SessionBusCheckTest::init() {
  saved_address_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  saved_runtime_ = qgetenv("XDG_RUNTIME_DIR");
}

void SessionBusCheckTest::cleanup() {
  qputenv("DBUS_SESSION_BUS_ADDRESS", saved_address_);
  qputenv("XDG_RUNTIME_DIR", saved_runtime_);
}

void SessionBusCheckTest::findsOnlyASilentBusSilent_data() {
  // In the address, PATH stands for the socket's path in a new folder and
  // NAME for an abstract name; an empty address leaves
  // DBUS_SESSION_BUS_ADDRESS unset, with the socket as the user bus
  // XDG_RUNTIME_DIR/bus. `silent` is what the check gives: the address's
  // first entry, or nothing.
  QTest::addColumn<QString>("address");
  QTest::addColumn<Bus>("bus");
  QTest::addColumn<QString>("silent");
  QTest::newRow("silent socket")
      << "unix:path=PATH" << Bus::kSilent << "unix:path=PATH";
  QTest::newRow("silent, with a guid")
      << "unix:path=PATH,guid=0123abcd" << Bus::kSilent
      << "unix:path=PATH,guid=0123abcd";
  QTest::newRow("silent abstract socket")
      << "unix:abstract=NAME" << Bus::kSilent << "unix:abstract=NAME";
  QTest::newRow("silent first of two entries")
      << "unix:path=PATH;tcp:host=127.0.0.1,port=1" << Bus::kSilent
      << "unix:path=PATH";
  QTest::newRow("silent user bus") << "" << Bus::kSilent << "unix:path=PATH";
  QTest::newRow("bus that answers") << "unix:path=PATH" << Bus::kAnswers << "";
  QTest::newRow("user bus that answers") << "" << Bus::kAnswers << "";
  QTest::newRow("no socket at the path")
      << "unix:path=PATH" << Bus::kNone << "";
  QTest::newRow("no user bus") << "" << Bus::kNone << "";
  QTest::newRow("not a local socket")
      << "tcp:host=127.0.0.1,port=1" << Bus::kNone << "";
}

void SessionBusCheckTest::findsOnlyASilentBusSilent() {
  QFETCH(QString, address);
  QFETCH(Bus, bus);
  QFETCH(QString, silent);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString path = folder.filePath(QStringLiteral("bus"));
  const QString name = QStringLiteral("keyseq-test-bus-%1").arg(::getpid());
  const BusSocket socket(
      bus, path.toStdString(),
      address.contains(QLatin1String("NAME")) ? name.toStdString() : "");
  const auto fill = [&](QString text) {
    return text.replace(QLatin1String("PATH"), path)
        .replace(QLatin1String("NAME"), name);
  };
  if (address.isEmpty()) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  } else {
    qputenv("DBUS_SESSION_BUS_ADDRESS", fill(address).toLocal8Bit());
  }
  qputenv("XDG_RUNTIME_DIR", folder.path().toLocal8Bit());
  // A silent bus is waited for this long; one that answers, or fails at
  // once, returns as soon as it has.
  const auto patience = bus == Bus::kSilent ? std::chrono::milliseconds(100)
                                            : std::chrono::milliseconds(60000);
  const std::optional<std::string> found =
      keyseq::ui::SilentSessionBus(patience);
  QCOMPARE(found ? QString::fromStdString(*found) : QString(), fill(silent));
}

KEYSEQ_UI_TEST_MAIN(SessionBusCheckTest)

#include "session_bus_check_test.moc"
