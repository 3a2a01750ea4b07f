#include "app/kit/DesktopBus.hpp"

#include "core/support/KorvessanLog.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace korvessan {

namespace busGreeting {

// One place of an address list ("unix:path=/run/user/1000/bus;..."), its
// values unescaped.
struct Place {
  std::string transport;
  std::map<std::string, std::string> keys;
};

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += char(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::vector<Place> places(const std::string& address) {
  std::vector<Place> out;
  std::size_t from = 0;
  while (from <= address.size()) {
    std::size_t end = address.find(';', from);
    if (end == std::string::npos) end = address.size();
    const std::string_view one(address.data() + from, end - from);
    if (const std::size_t colon = one.find(':'); colon != std::string_view::npos) {
      Place place;
      place.transport = std::string(one.substr(0, colon));
      std::string_view rest = one.substr(colon + 1);
      while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        if (const std::size_t equals = pair.find('='); equals != std::string_view::npos)
          place.keys[std::string(pair.substr(0, equals))] = unescaped(pair.substr(equals + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      out.push_back(std::move(place));
    }
    from = end + 1;
  }
  return out;
}

enum class Reach {
  taken,
  // Its queue of connections not yet accepted is full: a connect would wait.
  full,
  nothing,
  // A transport not greeted here (tcp, unixexec): left to Qt's library.
  unknown
};

// A socket of ours, closed with its last holder.
struct Socket {
  int fd;
  explicit Socket(int descriptor) : fd(descriptor) {}
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { ::close(fd); }
};

struct Knock {
  std::shared_ptr<Socket> socket;
  Reach reach = Reach::nothing;
  std::string why;
};

// The first place of the address that takes a connection, as the bus
// library would choose it; a socket's connect here never waits.
Knock knock(const std::string& address) {
  Knock last;
  last.why = "nothing listens at " + address;
  for (const Place& place : places(address)) {
    if (place.transport != "unix") return {nullptr, Reach::unknown, {}};
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    socklen_t length = 0;
    if (auto path = place.keys.find("path"); path != place.keys.end()) {
      if (path->second.size() >= sizeof at.sun_path) continue;
      std::memcpy(at.sun_path, path->second.data(), path->second.size());
      length = socklen_t(offsetof(sockaddr_un, sun_path) + path->second.size() + 1);
    } else if (auto name = place.keys.find("abstract"); name != place.keys.end()) {
      if (name->second.size() + 1 > sizeof at.sun_path) continue;
      std::memcpy(at.sun_path + 1, name->second.data(), name->second.size());
      length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name->second.size());
    } else {
      return {nullptr, Reach::unknown, {}};
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return {nullptr, Reach::nothing, std::strerror(errno)};
    auto socket = std::make_shared<Socket>(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&at), length) == 0 || errno == EINPROGRESS)
      return {socket, Reach::taken, {}};
    const int error = errno;
    if (error == EAGAIN) return {nullptr, Reach::full, {}};
    last.why = std::string(std::strerror(error)) + " at " + address;
  }
  return last;
}

// Written to end a greeting under way.
struct Wake {
  int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  Wake() = default;
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;
  ~Wake() {
    if (fd >= 0) ::close(fd);
  }
  void poke() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
  }
  // Waits for `events` on `socket`, as long as it takes: false once woken.
  bool waitFor(int socket, short events) const {
    for (;;) {
      pollfd watched[2] = {{socket, events, 0}, {fd, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (watched[1].revents) return false;
      if (watched[0].revents) return true;
    }
  }
  // Sleeps `time`, or less when woken: false once woken.
  bool pause(std::chrono::milliseconds time) const {
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, int(time.count())) == 0;
  }
};

enum class Heard { answered, refused, ended, unprobed };

void put32(std::string& to, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) to[at + std::size_t(i)] = char((value >> (8 * i)) & 0xff);
}

// The bus's own Hello, little-endian, serial 1.
std::string hello() {
  std::string m = {'l', 1, 0, 1};
  m.append(12, '\0');
  put32(m, 8, 1);
  auto field = [&m](char code, char signature, const std::string& value) {
    while (m.size() % 8) m += '\0';
    m += code;
    m += char(1);
    m += signature;
    m += '\0';
    const std::size_t at = m.size();
    m.append(4, '\0');
    put32(m, at, std::uint32_t(value.size()));
    m += value;
    m += '\0';
  };
  field(1, 'o', "/org/freedesktop/DBus");
  field(6, 's', "org.freedesktop.DBus");
  field(2, 's', "org.freedesktop.DBus");
  field(3, 's', "Hello");
  put32(m, 12, std::uint32_t(m.size() - 16));
  while (m.size() % 8) m += '\0';
  return m;
}

bool sendAll(int socket, const std::string& bytes, const Wake& wake, bool& woken) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += std::size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!wake.waitFor(socket, POLLOUT)) return !(woken = true);
    } else {
      return false;
    }
  }
  return true;
}

// Reads until `enough` holds of what came; false at the end of the stream.
bool readUntil(int socket, std::string& got, const std::function<bool(const std::string&)>& enough, const Wake& wake,
               bool& woken) {
  while (!enough(got)) {
    if (!wake.waitFor(socket, POLLIN)) return !(woken = true);
    char buffer[256];
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n > 0)
      got.append(buffer, std::size_t(n));
    else if (n == 0 || (errno != EAGAIN && errno != EINTR))
      return false;
  }
  return true;
}

// Our credentials, then Hello, on the socket of our own: answered once the
// bus's reply comes, however long that takes, until woken.
Heard greet(int socket, const Wake& wake) {
  std::string uid;
  for (const char c : std::to_string(::getuid())) {
    static constexpr char digits[] = "0123456789abcdef";
    uid += digits[(c >> 4) & 0xf];
    uid += digits[c & 0xf];
  }
  bool woken = false;
  std::string got;
  const bool authorised =
      sendAll(socket, std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n", wake, woken) &&
      readUntil(
          socket, got, [](const std::string& s) { return s.find("\r\n") != std::string::npos; }, wake, woken);
  if (woken) return Heard::ended;
  if (!authorised) return Heard::refused;
  // It answered in a way of its own (another mechanism): it listens, and Qt's
  // library, which speaks every mechanism, is left to agree with it.
  if (got.rfind("OK ", 0) != 0) return Heard::answered;
  got.clear();
  const bool said = sendAll(socket, "BEGIN\r\n" + hello(), wake, woken) &&
                    readUntil(
                        socket, got, [](const std::string& s) { return s.size() >= 16; }, wake, woken);
  if (woken) return Heard::ended;
  // A whole header of either byte order, a reply or an error: the bus speaks.
  if (!said || (got[0] != 'l' && got[0] != 'B') || (got[1] != 2 && got[1] != 3)) return Heard::refused;
  return Heard::answered;
}

std::string escapedPath(const std::string& path) {
  std::string out;
  for (const unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("-_/.\\*", c)) {
      out += char(c);
    } else {
      static constexpr char digits[] = "0123456789abcdef";
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 0xf];
    }
  }
  return out;
}

}  // namespace busGreeting

namespace sessionDecision {

// The run's one verdict on the session's bus.
struct Verdict {
  std::mutex lock;
  std::condition_variable changed;
  bool begun = false;
  std::optional<bool> answered;
  std::string why;
  // Qt's library has no thread of its held by the bus: asking it for the
  // session's connection now returns at once.
  bool qtFree = true;
  std::chrono::steady_clock::time_point due;
  std::string address;
  DesktopBus* bus = nullptr;
};

Verdict& verdict() {
  // Never destroyed: the deciding threads may outlive the statics.
  static Verdict* one = new Verdict;
  return *one;
}

std::set<ino_t> socketsNow() {
  std::set<ino_t> out;
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return out;
  while (const dirent* entry = ::readdir(folder)) {
    struct stat found {};
    if (entry->d_name[0] != '.' && ::fstat(std::atoi(entry->d_name), &found) == 0 && S_ISSOCK(found.st_mode))
      out.insert(found.st_ino);
  }
  ::closedir(folder);
  return out;
}

// Where the address's network places are, as a connect to them would find them.
std::vector<sockaddr_storage> networkPlaces(const std::vector<busGreeting::Place>& places) {
  std::vector<sockaddr_storage> out;
  for (const busGreeting::Place& place : places) {
    if (place.transport != "tcp" && place.transport != "nonce-tcp") continue;
    const auto host = place.keys.find("host"), port = place.keys.find("port");
    if (host == place.keys.end() || port == place.keys.end()) continue;
    addrinfo wanted{};
    wanted.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host->second.c_str(), port->second.c_str(), &wanted, &found) != 0) continue;
    for (const addrinfo* at = found; at; at = at->ai_next) {
      sockaddr_storage one{};
      std::memcpy(&one, at->ai_addr, std::min<std::size_t>(at->ai_addrlen, sizeof one));
      out.push_back(one);
    }
    ::freeaddrinfo(found);
  }
  return out;
}

// Whether the socket's other end is one of the address's places.
bool reaches(int fd, const std::vector<busGreeting::Place>& places, const std::vector<sockaddr_storage>& network) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (peer.ss_family == AF_INET || peer.ss_family == AF_INET6) {
    for (const sockaddr_storage& place : network) {
      if (place.ss_family != peer.ss_family) continue;
      if (peer.ss_family == AF_INET) {
        const auto &p = reinterpret_cast<const sockaddr_in&>(peer), &q = reinterpret_cast<const sockaddr_in&>(place);
        if (p.sin_port == q.sin_port && p.sin_addr.s_addr == q.sin_addr.s_addr) return true;
      } else {
        const auto &p = reinterpret_cast<const sockaddr_in6&>(peer), &q = reinterpret_cast<const sockaddr_in6&>(place);
        if (p.sin6_port == q.sin6_port && std::memcmp(&p.sin6_addr, &q.sin6_addr, sizeof p.sin6_addr) == 0) return true;
      }
    }
    return false;
  }
  if (peer.ss_family != AF_UNIX) return false;
  const auto& at = reinterpret_cast<const sockaddr_un&>(peer);
  const std::size_t named = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
  // The name the bus bound is another way to the address's socket where
  // the address goes through a link or a folder's "..": the same file is
  // the same bus.
  struct stat peerFile {};
  const bool peerFound = named > 0 && at.sun_path[0] != '\0' &&
                         ::stat(std::string(at.sun_path, ::strnlen(at.sun_path, named)).c_str(), &peerFile) == 0 &&
                         S_ISSOCK(peerFile.st_mode);
  for (const busGreeting::Place& place : places) {
    if (auto path = place.keys.find("path"); path != place.keys.end() && named > 0 && at.sun_path[0] != '\0') {
      if (std::strncmp(at.sun_path, path->second.c_str(), named) == 0) return true;
      struct stat placeFile {};
      if (peerFound && ::stat(path->second.c_str(), &placeFile) == 0 && placeFile.st_dev == peerFile.st_dev &&
          placeFile.st_ino == peerFile.st_ino)
        return true;
    }
    if (auto name = place.keys.find("abstract"); name != place.keys.end() && named > 0 && at.sun_path[0] == '\0' &&
                                                 std::string_view(at.sun_path + 1, named - 1) == name->second)
      return true;
  }
  return false;
}

// Shuts every socket made since `before` that reaches the bus: whoever waits
// on one sees the bus close. Shut, not closed: the descriptors stay their
// owners'. Only the bus's: the display's connection, made meanwhile, is not.
void cut(const std::string& address, const std::set<ino_t>& before) {
  const std::vector<busGreeting::Place> places = busGreeting::places(address);
  const std::vector<sockaddr_storage> network = networkPlaces(places);
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return;
  std::vector<int> found;
  while (const dirent* entry = ::readdir(folder))
    if (entry->d_name[0] != '.') found.push_back(std::atoi(entry->d_name));
  ::closedir(folder);
  for (const int fd : found) {
    struct stat about {};
    if (::fstat(fd, &about) != 0 || !S_ISSOCK(about.st_mode) || before.count(about.st_ino)) continue;
    if (reaches(fd, places, network)) ::shutdown(fd, SHUT_RDWR);
  }
}

void settle(bool answered, std::string why, bool qtFree) {
  Verdict& v = verdict();
  std::lock_guard held(v.lock);
  if (v.answered) return;
  v.answered = answered;
  v.why = std::move(why);
  v.qtFree = qtFree;
  v.changed.notify_all();
}

// The first thing Qt's screen reader bridge asks the bus, asked as it would.
QDBusMessage bridgesQuestion() {
  QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner");
  ask << QStringLiteral("org.a11y.Bus");
  return ask;
}

void decide(std::string address, std::chrono::milliseconds limit) {
  const auto due = std::chrono::steady_clock::now() + limit;
  if (address.empty()) return settle(false, "no session bus is named", true);
  {
    // Its queue full, a connect would wait in Qt's library for as long as
    // it stays so, where nothing can let it go.
    const busGreeting::Knock knock = busGreeting::knock(address);
    if (knock.reach == busGreeting::Reach::nothing) return settle(false, knock.why, true);
    if (knock.reach == busGreeting::Reach::full)
      return settle(false, "it takes no more connections at " + address, true);
  }
  struct Tried {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool answered = false;
    std::string why;
  };
  auto tried = std::make_shared<Tried>();
  const std::set<ino_t> before = socketsNow();
  std::thread([tried, due] {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bool answered = false;
    std::string why;
    if (!bus.isConnected()) {
      why = bus.lastError().message().toStdString();
    } else {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
      const QDBusMessage reply = bus.call(bridgesQuestion(), QDBus::Block, int(std::max<long long>(1, left.count())));
      // An error the bus itself sends is an answer too; the library's own
      // for a call that ran out or a bus that went is not.
      const QString error = reply.errorName();
      answered = reply.type() == QDBusMessage::ReplyMessage ||
                 (reply.type() == QDBusMessage::ErrorMessage && bus.isConnected() &&
                  error != QDBusError::errorString(QDBusError::NoReply) &&
                  error != QDBusError::errorString(QDBusError::Timeout) &&
                  error != QDBusError::errorString(QDBusError::Disconnected));
      if (!answered) why = reply.errorMessage().toStdString();
    }
    std::lock_guard held(tried->lock);
    tried->done = true;
    tried->answered = answered;
    tried->why = why.empty() ? "it answered with an error" : why;
    tried->changed.notify_all();
  }).detach();
  std::unique_lock held(tried->lock);
  if (tried->changed.wait_until(held, due, [&] { return tried->done; }) && tried->answered) {
    held.unlock();
    return settle(true, {}, true);
  }
  const bool inTime = tried->done;
  const std::string why =
      inTime ? tried->why
             : "it didn’t answer Qt’s own connection within " + std::to_string(limit.count()) + " ms of the start";
  held.unlock();
  // What Qt's library made of the bus is shut, so its connection ends: the
  // bridge finds it closed, and nothing waits on it.
  cut(address, before);
  held.lock();
  const bool let = tried->changed.wait_for(held, std::chrono::seconds(2), [&] { return tried->done; });
  held.unlock();
  settle(false, why, let);
}

}  // namespace sessionDecision

using busGreeting::Heard;

struct DesktopBus::Link {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::function<void()>> jobs;
  bool ending = false;
  bool done = false;
  DesktopBus* owner = nullptr;
  // The greeting under way's.
  std::shared_ptr<busGreeting::Wake> wake;
  std::thread thread;

  // Runs `step` on the owner's thread, while there is an owner.
  void tell(std::function<void(DesktopBus&)> step) {
    std::lock_guard held(lock);
    if (!owner) return;
    DesktopBus* to = owner;
    QMetaObject::invokeMethod(
        to, [to, step = std::move(step)] { step(*to); }, Qt::QueuedConnection);
  }

  void add(std::function<void()> job) {
    std::lock_guard held(lock);
    jobs.push_back(std::move(job));
    changed.notify_all();
  }

  static void work(const std::shared_ptr<Link>& link) {
    std::unique_lock held(link->lock);
    for (;;) {
      link->changed.wait(held, [&] { return link->ending || !link->jobs.empty(); });
      if (link->jobs.empty()) break;
      std::function<void()> job = std::move(link->jobs.front());
      link->jobs.pop_front();
      held.unlock();
      job();
      held.lock();
    }
    link->done = true;
    link->changed.notify_all();
  }
};

struct DesktopBus::Call {
  QDBusMessage message;
  std::chrono::steady_clock::time_point deadline;
  QPointer<QObject> context;
  bool guarded = false;
  bool started = false;
  Answer answered;
};

struct DesktopBus::Hook {
  QString path, interface, name;
  DesktopBusHearing* relay = nullptr;
};

namespace {

QDBusMessage busError(QDBusError::ErrorType type, const std::string& text) {
  return QDBusMessage::createError(type, QString::fromStdString(text));
}

std::string spokenTime(std::chrono::milliseconds time) {
  return std::to_string(time.count()) + " ms";
}

const std::string busFeatures =
    "the screen saver, the launcher’s count, notifications and the file manager go without it";

}  // namespace

DesktopBus::DesktopBus(QString address, QObject* parent)
    : QObject(parent), link_(std::make_shared<Link>()), address_(std::move(address)), follows_(address_.isEmpty()) {
  link_->owner = this;
  link_->thread = std::thread([link = link_] { Link::work(link); });
  if (follows_) address_ = sessionAddress();
  if (follows_) {
    sessionDecision::Verdict& v = sessionDecision::verdict();
    std::unique_lock held(v.lock);
    if (v.begun && !v.bus) {
      // The run's own: decided once, not followed.
      decides_ = true;
      follows_ = false;
      v.bus = this;
      address_ = QString::fromStdString(v.address);
      const std::optional<bool> answered = v.answered;
      held.unlock();
      ++generation_;
      // Decided before this was made: taken now. Otherwise the settling hands it over.
      if (answered) decided(*answered);
      return;
    }
  }
  open();
}

DesktopBus::~DesktopBus() {
  std::unique_lock held(link_->lock);
  link_->owner = nullptr;
  link_->jobs.clear();
  if (state_ == State::connected && !decides_)
    link_->jobs.push_back([name = connectionName()] { QDBusConnection::disconnectFromBus(name); });
  link_->ending = true;
  if (link_->wake) link_->wake->poke();
  link_->changed.notify_all();
  // A connection Qt's library is still making to a bus that stopped
  // meanwhile holds the thread until the bus goes on: it is left to end by
  // itself then, with what it shares.
  if (link_->changed.wait_for(held, std::chrono::seconds(5), [&] { return link_->done; })) {
    held.unlock();
    link_->thread.join();
  } else {
    link_->thread.detach();
  }
}

DesktopBus& DesktopBus::shared() {
  // Never destroyed: the process ends without its statics.
  static DesktopBus* bus = new DesktopBus();
  return *bus;
}

QString DesktopBus::sessionAddress() {
  if (QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"); !named.isEmpty()) return named;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return {};
  const std::string socket = runtime.toStdString() + "/bus";
  struct stat found {};
  if (::stat(socket.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode) || found.st_uid != ::getuid()) return {};
  return QString::fromStdString("unix:path=" + busGreeting::escapedPath(socket));
}

QString DesktopBus::connectionName() const {
  return QStringLiteral("korvessan-desktop-%1-%2").arg(quintptr(this), 0, 16).arg(generation_);
}

void DesktopBus::follow() {
  if (!follows_) return;
  if (QString now = sessionAddress(); now != address_) {
    address_ = std::move(now);
    open();
  }
}

void DesktopBus::open() {
  if (state_ == State::connected) link_->add([name = connectionName()] { QDBusConnection::disconnectFromBus(name); });
  connection_ = QDBusConnection(QString());
  ++generation_;
  const std::uint64_t generation = generation_;
  auto wake = std::make_shared<busGreeting::Wake>();
  {
    std::lock_guard held(link_->lock);
    if (link_->wake) link_->wake->poke();
    link_->wake = wake;
  }
  if (address_.isEmpty()) {
    failed(generation, "no session bus is named");
    return;
  }
  const std::string address = address_.toStdString();
  const busGreeting::Knock knock = busGreeting::knock(address);
  if (knock.reach == busGreeting::Reach::nothing) {
    failed(generation, knock.why);
    return;
  }
  setState(State::connecting);
  greetedAt_ = std::chrono::steady_clock::now();
  QTimer::singleShot(patience_, this, [this, generation] { keptStill(generation); });
  link_->add([link = link_, generation, address, knock, wake, name = connectionName()] {
    Heard heard = Heard::unprobed;
    std::shared_ptr<busGreeting::Socket> socket = knock.socket;
    if (knock.reach == busGreeting::Reach::full) {
      // Taken in turn once it accepts again.
      busGreeting::Knock again = knock;
      while (again.reach == busGreeting::Reach::full && wake->pause(std::chrono::milliseconds(250)))
        again = busGreeting::knock(address);
      socket = again.socket;
      heard = again.reach == busGreeting::Reach::taken     ? Heard::answered
              : again.reach == busGreeting::Reach::nothing ? Heard::refused
              : again.reach == busGreeting::Reach::full    ? Heard::ended
                                                           : Heard::unprobed;
    }
    if (socket) {
      heard = busGreeting::greet(socket->fd, *wake);
      socket.reset();
    }
    {
      std::lock_guard held(link->lock);
      if (link->ending) return;
    }
    if (heard == Heard::ended) return;
    if (heard == Heard::refused) {
      link->tell([generation](DesktopBus& bus) { bus.failed(generation, "it closed the connection it had taken"); });
      return;
    }
    const QString named = QString::fromStdString(address);
    QDBusConnection made = QDBusConnection::connectToBus(named, name);
    if (!made.isConnected()) {
      const std::string why = made.lastError().message().toStdString();
      QDBusConnection::disconnectFromBus(name);
      link->tell([generation, why](DesktopBus& bus) { bus.failed(generation, why); });
      return;
    }
    link->tell([generation, made](DesktopBus& bus) { bus.connected(generation, made); });
  });
}

void DesktopBus::setState(State state) {
  if (state_ == state) return;
  state_ = state;
  Q_EMIT stateChanged();
}

void DesktopBus::sayOnce(const std::string& what) {
  if (said_.insert(what).second) KorvessanLog::info(what, "app");
}

void DesktopBus::connected(std::uint64_t generation, QDBusConnection connection) {
  if (generation != generation_) {
    link_->add([name = connection.name()] { QDBusConnection::disconnectFromBus(name); });
    return;
  }
  connection_ = std::move(connection);
  if (state_ == State::silent) sayOnce("The session bus at " + address_.toStdString() + " answered after all.");
  setState(State::connected);
  for (const auto& hook : hooks_) subscribe(hook);
  for (const QDBusMessage& signal : unsent_) connection_.send(signal);
  unsent_.clear();
  std::vector<std::uint64_t> waiting;
  for (const auto& [id, call] : calls_)
    if (!call->started) waiting.push_back(id);
  for (const std::uint64_t id : waiting) start(id);
}

void DesktopBus::failed(std::uint64_t generation, const std::string& why) {
  if (generation != generation_) return;
  setState(State::absent);
  sayOnce("No session bus (" + why + "): " + busFeatures + ".");
  unsent_.clear();
  std::vector<std::uint64_t> waiting;
  for (const auto& [id, call] : calls_)
    if (!call->started) waiting.push_back(id);
  for (const std::uint64_t id : waiting) complete(id, busError(QDBusError::Disconnected, "No session bus."));
}

void DesktopBus::setPatience(std::chrono::milliseconds patience) {
  patience_ = patience;
  if (state_ == State::connecting)
    QTimer::singleShot(patience_, this, [this, generation = generation_] { keptStill(generation); });
}

void DesktopBus::keptStill(std::uint64_t generation) {
  if (generation != generation_ || state_ != State::connecting || decides_) return;
  // A patience made longer meanwhile runs its course.
  if (std::chrono::steady_clock::now() - greetedAt_ < patience_) return;
  setState(State::silent);
  sayOnce("The session bus at " + address_.toStdString() + " took the connection and hasn’t answered in " +
          spokenTime(patience_) + ": " + busFeatures + " until it does.");
  std::vector<std::uint64_t> waiting;
  for (const auto& [id, call] : calls_)
    if (!call->started) waiting.push_back(id);
  for (const std::uint64_t id : waiting)
    complete(id, busError(QDBusError::NoReply, "The session bus hasn’t answered."));
}

void DesktopBus::call(const QDBusMessage& message, std::chrono::milliseconds limit, QObject* context, Answer answered) {
  follow();
  const std::uint64_t id = ++nextCall_;
  auto one = std::make_unique<Call>();
  one->message = message;
  one->deadline = std::chrono::steady_clock::now() + limit;
  one->context = context;
  one->guarded = context != nullptr;
  one->answered = std::move(answered);
  calls_.emplace(id, std::move(one));
  QTimer::singleShot(limit, this, [this, id, limit] {
    complete(id, busError(QDBusError::NoReply, "The session bus didn’t answer within " + spokenTime(limit) + "."));
  });
  switch (state_) {
    case State::connected:
      start(id);
      break;
    case State::connecting:
      break;
    case State::silent:
    case State::absent:
      QTimer::singleShot(0, this, [this, id] {
        complete(id, busError(state_ == State::absent ? QDBusError::Disconnected : QDBusError::NoReply,
                              "No session bus answers."));
      });
      break;
  }
}

void DesktopBus::start(std::uint64_t id) {
  auto found = calls_.find(id);
  if (found == calls_.end()) return;
  Call& one = *found->second;
  one.started = true;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(one.deadline - std::chrono::steady_clock::now());
  QDBusPendingCall pending = connection_.asyncCall(one.message, int(std::max<long long>(1, left.count())));
  auto* watcher = new QDBusPendingCallWatcher(pending, this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    complete(id, done->reply());
  });
}

void DesktopBus::complete(std::uint64_t id, const QDBusMessage& reply) {
  auto found = calls_.find(id);
  if (found == calls_.end()) return;
  std::unique_ptr<Call> one = std::move(found->second);
  calls_.erase(found);
  if (one->started && reply.type() == QDBusMessage::ErrorMessage &&
      reply.errorName() == QDBusError::errorString(QDBusError::NoReply))
    sayOnce("The session bus didn’t answer " + one->message.member().toStdString() + " in time (connection " +
            std::to_string(generation_) + "): what is asked of it goes without it while it keeps still.");
  if (one->answered && (!one->guarded || one->context)) one->answered(reply);
}

QDBusMessage DesktopBus::ask(const QDBusMessage& message, std::chrono::milliseconds limit) {
  std::optional<QDBusMessage> reply;
  QObject waiting;
  call(message, limit, &waiting, [&](const QDBusMessage& answer) { reply = answer; });
  // Every call is answered, by its limit at the latest.
  turnUntil([&] { return reply.has_value(); }, limit + std::chrono::seconds(1));
  return reply.value_or(busError(QDBusError::NoReply, "No answer."));
}

void DesktopBus::turnUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  // The dispatcher itself, not a loop of its own: a loop started once the
  // application has been asked to quit would end at once.
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (!dispatcher) return;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  QObject alarm;
  QTimer::singleShot(limit, &alarm, [] {});
  while (!done() && std::chrono::steady_clock::now() < deadline)
    dispatcher->processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

void DesktopBus::send(const QDBusMessage& signal) {
  follow();
  switch (state_) {
    case State::connected:
      connection_.send(signal);
      break;
    case State::connecting:
    case State::silent:
      // Only the latest few matter once the bus answers, however late.
      if (unsent_.size() >= 32) unsent_.erase(unsent_.begin());
      unsent_.push_back(signal);
      break;
    case State::absent:
      break;
  }
}

void DesktopBus::listen(const QString& path, const QString& interface, const QString& name, QObject* context,
                        std::function<void(const QDBusMessage&)> heard) {
  follow();
  // Hooks whose listener went are let go, after any listening still queued for them.
  for (auto at = hooks_.begin(); at != hooks_.end();) {
    if (!(*at)->relay->orphaned()) {
      ++at;
      continue;
    }
    link_->add(
        [relay = (*at)->relay] { QMetaObject::invokeMethod(relay, &QObject::deleteLater, Qt::QueuedConnection); });
    at = hooks_.erase(at);
  }
  auto hook = std::make_shared<Hook>();
  hook->path = path;
  hook->interface = interface;
  hook->name = name;
  hook->relay = new DesktopBusHearing(this, context, std::move(heard));
  hooks_.push_back(hook);
  if (state_ == State::connected) subscribe(hook);
}

void DesktopBus::subscribe(const std::shared_ptr<Hook>& hook) {
  // Off this thread: the bus library hands the match rule to a thread of its
  // own and waits until it is taken.
  link_->add([connection = connection_, hook] {
    QDBusConnection bus(connection);
    if (bus.isConnected())
      bus.connect(QString(), hook->path, hook->interface, hook->name, hook->relay, SLOT(heard(QDBusMessage)));
  });
}

void DesktopBus::finish(std::chrono::milliseconds limit) {
  turnUntil([this] { return calls_.empty(); }, limit);
}

void DesktopBus::decideSession(std::chrono::milliseconds limit) {
  sessionDecision::Verdict& v = sessionDecision::verdict();
  {
    std::lock_guard held(v.lock);
    if (v.begun) return;
    v.begun = true;
    v.due = std::chrono::steady_clock::now() + limit;
    v.address = sessionAddress().toStdString();
  }
  // Qt takes for its main thread the first that asks it for one while it
  // lives, and the deciding thread asks Qt's bus library as the window's
  // thread goes on to the application object: this one asks first.
  (void)QThread::currentThread();
  std::thread([address = v.address, limit] { sessionDecision::decide(address, limit); }).detach();
}

bool DesktopBus::settleSession() {
  sessionDecision::Verdict& v = sessionDecision::verdict();
  std::unique_lock held(v.lock);
  if (!v.begun) return false;
  // The deciding thread answers by its limit and what letting Qt's library
  // go takes; this is only in case it can't.
  if (!v.changed.wait_until(held, v.due + std::chrono::seconds(3), [&] { return v.answered.has_value(); })) {
    v.answered = false;
    v.why = "it didn’t answer in time";
    v.qtFree = false;
  }
  const bool answered = *v.answered;
  const std::string address = v.address, why = v.why;
  const bool qtFree = v.qtFree;
  DesktopBus* bus = v.bus;
  held.unlock();
  if (!answered) {
    // Nothing of the process reaches the bus from now on: Qt's library
    // takes the session's address once, and fails at once at this one; GIO
    // (the keyring) and the programs started from here read it as they go.
    const QByteArray nowhere = "unix:path=/nonexistent/korvessan-no-session-bus";
    qputenv("DBUS_SESSION_BUS_ADDRESS", nowhere);
    if (qtFree) (void)QDBusConnection::sessionBus();
    const bool placed = address.empty() || why.find(address) != std::string::npos;
    KorvessanLog::info("No session bus this run (" + why + (placed ? "" : ", at " + address) +
                           "): the screen reader’s bridge, the keyring, " + busFeatures + ".",
                       "app");
  }
  if (bus) bus->decided(answered);
  return answered;
}

void DesktopBus::decided(bool answered) {
  if (!decides_ || state_ != State::connecting) return;
  if (!answered) {
    setState(State::absent);
    unsent_.clear();
    std::vector<std::uint64_t> waiting;
    for (const auto& [id, call] : calls_)
      if (!call->started) waiting.push_back(id);
    for (const std::uint64_t id : waiting) complete(id, busError(QDBusError::Disconnected, "No session bus."));
    return;
  }
  // Made and tried by now: this returns at once.
  connected(generation_, QDBusConnection::sessionBus());
}
}  // namespace korvessan
