// Other instances over local sockets. One request per connection, one line each way:
//   INFO  -> "INFO <pid> <lastActive>"     FRONT -> "FRONT"
//   QUERY -> "QUERY 1" or "QUERY 0"        CLOSE -> "CLOSED" (after the close handler)
// Anything else, or a line longer than kMaxLine, ends the connection without a reply.
#include "platform/instances.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "sys/errors.h"
#include "sys/paths.h"

namespace vemlo {

namespace {

constexpr std::size_t kMaxLine = 64;
// INFO and FRONT are answered at once by a running instance; one that takes longer is busy
// with something long (it is still listed, as not recently active).
constexpr int kShortTimeoutMs = 2000;
constexpr int kNoTimeout = -1;
// A connection that has not sent its request line by then is ended, and no more than
// kMaxIdle wait at once: a flood of idle connections cannot use up our descriptors.
constexpr int kIdleTimeoutMs = 2000;
constexpr std::size_t kMaxIdle = 16;
// Out of descriptors: how long to wait before accepting again (still listening).
constexpr int kAcceptRetryMs = 50;

std::int64_t MonotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// "123.sock" or "123-2.sock": the names Listen gives; Qt's temporary folders and anything
// else in the folder are left alone.
bool IsSocketName(std::string_view name) {
    if (!name.ends_with(".sock")) return false;
    name.remove_suffix(5);
    const auto dash = name.find('-');
    const auto digits = [](std::string_view s) {
        return !s.empty() &&
               std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string_view::npos) return digits(name);
    return digits(name.substr(0, dash)) && digits(name.substr(dash + 1));
}

enum class Outcome { Replied, Refused, Gone, Foreign, TimedOut };

// A new non-blocking local socket and the address of path, or -1 with errno.
int SocketFor(const std::string& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.data(), path.size());
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// A connected socket to path, or -1 with errno.
int ConnectTo(const std::string& path) {
    sockaddr_un addr;
    const int fd = SocketFor(path, addr);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

enum class ReadStep { kMore, kReplied, kEnded };

// Reads what the peer sent so far; kReplied with the reply line once it is complete, kEnded
// when the peer went away without one or sent too much.
ReadStep ReadReply(int fd, std::string& buffer, std::string& reply) {
    char chunk[256];
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return ReadStep::kMore;
    if (n <= 0) return ReadStep::kEnded;
    buffer.append(chunk, static_cast<std::size_t>(n));
    const auto end = buffer.find('\n');
    if (end != std::string::npos) {
        reply = buffer.substr(0, end);
        return ReadStep::kReplied;
    }
    return buffer.size() > kMaxLine ? ReadStep::kEnded : ReadStep::kMore;
}

// Sends one request line to the instance at path and waits for its reply line, at most
// timeoutMs (kNoTimeout: as long as the peer is there).
Outcome Exchange(const std::string& path, uid_t user, std::string_view request, int timeoutMs,
                 std::string& reply) {
    const int fd = ConnectTo(path);
    if (fd < 0) {
        if (errno == EAGAIN) return Outcome::TimedOut;  // its backlog is full: alive, busy
        return errno == ECONNREFUSED ? Outcome::Refused : Outcome::Gone;
    }
    if (!PeerIsUser(fd, user)) {
        close(fd);
        return Outcome::Foreign;
    }
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        close(fd);
        return Outcome::Gone;
    }
    Outcome outcome = Outcome::Gone;
    std::string buffer;
    QEventLoop loop;
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        const ReadStep step = ReadReply(fd, buffer, reply);
        if (step == ReadStep::kMore) return;
        if (step == ReadStep::kReplied) outcome = Outcome::Replied;
        loop.quit();  // replied, or the peer went away without a reply
    });
    QTimer timer;
    if (timeoutMs != kNoTimeout) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            outcome = Outcome::TimedOut;
            loop.quit();
        });
        timer.start(timeoutMs);
    }
    // Without user input, so no command of ours runs in the middle of this one; other
    // instances' requests to us are still served.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    notifier.setEnabled(false);
    close(fd);
    return outcome;
}

// A socket file nobody listens on is left by an instance that crashed.
void RemoveStale(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
}

bool ParseNumber(std::string_view text, std::int64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 0;
}

}  // namespace

// One connection a peer made to us: its request line read as it comes, one reply written,
// and the socket ended when the peer goes (the object then deletes itself later).
class PeerConnection : public QObject {
  public:
    PeerConnection(int fd, QObject* parent) : QObject(parent), fd_(fd) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &PeerConnection::ReadMore);
    }
    ~PeerConnection() override { End(); }

    void OnRequestBytes(std::function<void()> handler) { onBytes_ = std::move(handler); }
    bool Connected() const { return fd_ >= 0; }
    bool CanReadLine() const { return buffer_.find('\n') != std::string::npos; }
    std::size_t BytesAvailable() const { return buffer_.size(); }
    // The request line without its line end. Whatever the peer sends after it is not kept.
    std::string TakeRequest() {
        requestTaken_ = true;
        std::string line = buffer_.substr(0, buffer_.find('\n'));
        buffer_.clear();
        return line;
    }
    // Reads what has come; tells the handler while the request is not taken yet. A request
    // that came just before the peer closed its end is still handed on (it may wait for the
    // reply with its writing end shut).
    void ReadMore() {
        bool more = false;
        // Bytes after the request are read only to see the end, a few at a time: a peer
        // that keeps sending cannot hold this loop.
        for (int reads = 0; fd_ >= 0 && reads < 64; ++reads) {
            char chunk[256];
            const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) break;
            if (n <= 0) {  // the peer went away or shut its end
                if (more && !requestTaken_ && onBytes_) onBytes_();
                Abort();
                return;
            }
            if (requestTaken_) continue;
            buffer_.append(chunk, static_cast<std::size_t>(n));
            more = true;
            if (buffer_.size() > kMaxLine) break;  // the handler drops it
        }
        if (more && !requestTaken_ && onBytes_) onBytes_();
    }
    // Writes the reply and ends the connection.
    void Reply(std::string_view text) {
        while (fd_ >= 0 && !text.empty()) {
            const ssize_t n = send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
            if (n > 0) {
                text.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                if (poll(&p, 1, kShortTimeoutMs) <= 0) break;
            } else if (!(n < 0 && errno == EINTR)) {
                break;
            }
        }
        Abort();
    }
    void Abort() {
        if (fd_ < 0) return;
        End();
        deleteLater();
    }

  private:
    void End() {
        if (fd_ < 0) return;
        notifier_->setEnabled(false);
        close(fd_);
        fd_ = -1;
    }

    int fd_;
    QSocketNotifier* notifier_;
    std::string buffer_;
    bool requestTaken_ = false;
    std::function<void()> onBytes_;
};

std::optional<uid_t> PeerUid(int socketDescriptor) {
    ucred cred{};
    socklen_t size = sizeof cred;
    if (socketDescriptor < 0 ||
        getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
        size != sizeof cred)
        return std::nullopt;
    return cred.uid;
}

bool PeerIsUser(int socketDescriptor, uid_t user) {
    const std::optional<uid_t> uid = PeerUid(socketDescriptor);
    return uid && *uid == user;
}

Instances::Instances(QObject* parent, uid_t user)
    : QObject(parent), user_(user), folder_(RuntimeFolder()) {}

std::string Instances::RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Without a runtime folder, one inside the user's own home: a shared folder such as /tmp
    // lets another user take the name first.
    const std::string folder =
        runtime && runtime[0] == '/' ? std::string(runtime) + "/vemlo" : CacheHome() + "/vemlo/run";
    if (!(runtime && runtime[0] == '/') && !MakeFolders(FolderOf(folder), 0700)) return {};
    const bool made = mkdir(folder.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) {
        SetLastErrorFromErrno();
        return {};
    }
    // O_NOFOLLOW: a symlink planted in our place is refused, not followed.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetLastErrorFromErrno();
        return {};
    }
    if (made) fchmod(fd, 0700);  // whatever the umask took away
    struct stat st {};
    const bool safe = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                      (st.st_mode & 07777) == 0700;
    close(fd);
    if (!safe) {
        SetLastError(kErrorAccessDenied);
        return {};
    }
    return folder;
}

Instances::~Instances() {
    if (listener_ >= 0) {
        // The name goes first: a peer that finds it then always reaches a listener, and a
        // refused connection only ever means a stale name.
        unlink(socketPath_.c_str());
        close(listener_);
    }
}

namespace {

// A listening socket bound at path, private to us, or -1 with errno (EADDRINUSE: the name
// is taken). The socket is bound and listening under a name other programs skip before it
// takes its own: a peer that connected between bind and listen would be refused and take
// the name for a stale one.
int ListenAt(const std::string& path) {
    const std::string slash = path.substr(0, path.rfind('/') + 1);
    const std::string binding = slash + ".binding-" + path.substr(slash.size());
    sockaddr_un addr;
    const int fd = SocketFor(binding, addr);
    if (fd < 0) return -1;
    unlink(binding.c_str());  // left by a process of our id that died binding
    // The socket file gets no group or other bits whatever the umask (the folder is private
    // too).
    const mode_t mask = umask(077);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    umask(mask);
    // link() never replaces: a name taken meanwhile gives EEXIST.
    const bool ready = bound && listen(fd, 16) == 0 && link(binding.c_str(), path.c_str()) == 0;
    if (!ready) {
        const int err = errno == EEXIST ? EADDRINUSE : errno;
        if (bound) unlink(binding.c_str());
        close(fd);
        errno = err;
        return -1;
    }
    unlink(binding.c_str());
    return fd;
}

}  // namespace

bool Instances::Listen(Handlers handlers) {
    handlers_ = std::move(handlers);
    if (listener_ >= 0) return true;
    if (folder_.empty()) {
        SetLastError(kErrorAccessDenied);
        return false;
    }
    const std::string stem = folder_ + "/" + std::to_string(getpid());
    for (int n = 1; n <= 100; ++n) {
        std::string path = stem;
        if (n > 1) path.append(1, '-').append(std::to_string(n));
        path += ".sock";
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0) {
            const int fd = ConnectTo(path);
            if (fd >= 0 || errno != ECONNREFUSED) {
                if (fd >= 0) close(fd);
                continue;  // taken by a live instance (another object of this process)
            }
            RemoveStale(path);
        }
        const int fd = ListenAt(path);
        if (fd < 0) {
            if (errno == EADDRINUSE) continue;  // made by another instance meanwhile
            break;
        }
        listener_ = fd;
        socketPath_ = path;
        lastActive_ = MonotonicNow();
        acceptNotifier_ = new QSocketNotifier(listener_, QSocketNotifier::Read, this);
        connect(acceptNotifier_, &QSocketNotifier::activated, this, &Instances::AcceptConnections);
        SetLastError(kErrorSuccess);
        return true;
    }
    SetLastError(kErrorAccessDenied);
    return false;
}

void Instances::NoteActivated() {
    lastActive_ = MonotonicNow();
}

void Instances::DropOldestIdle() {
    while (!idle_.empty()) {
        const QPointer<PeerConnection> oldest = idle_.front();
        idle_.pop_front();
        if (!oldest) continue;
        oldest->Abort();
        return;
    }
}

void Instances::AcceptConnections() {
    for (;;) {
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // No descriptor for it now: make room and look again shortly. We keep
                // listening whatever happens; the connection waits in the backlog.
                DropOldestIdle();
                acceptNotifier_->setEnabled(false);
                QTimer::singleShot(kAcceptRetryMs, this, [this] {
                    if (acceptNotifier_) acceptNotifier_->setEnabled(true);
                });
            }
            return;
        }
        if (!PeerIsUser(fd, user_)) {
            close(fd);
            continue;
        }
        while (idle_.size() >= kMaxIdle) DropOldestIdle();
        auto* socket = new PeerConnection(fd, this);
        idle_.emplace_back(socket);
        QTimer::singleShot(kIdleTimeoutMs, socket, [this, socket] {
            const auto isIdle = [this, socket] {
                return std::find(idle_.begin(), idle_.end(), socket) != idle_.end();
            };
            if (!isIdle()) return;  // its request came
            // A request that arrived while this program was busy is still answered: the
            // timer may run before the socket's read notice.
            socket->ReadMore();
            ReadRequest(socket);
            const auto waiting = std::find(idle_.begin(), idle_.end(), socket);
            if (waiting == idle_.end()) return;
            idle_.erase(waiting);
            socket->Abort();
        });
        socket->OnRequestBytes([this, socket] { ReadRequest(socket); });
        socket->ReadMore();
    }
}

void Instances::ReadRequest(PeerConnection* socket) {
    if (!socket->Connected()) return;
    if (!socket->CanReadLine()) {
        if (socket->BytesAvailable() > kMaxLine) socket->Abort();
        return;
    }
    // One request per connection: whatever follows it is not read.
    idle_.erase(std::remove(idle_.begin(), idle_.end(), socket), idle_.end());
    const std::string line = socket->TakeRequest();
    const auto reply = [socket](const std::string& text) { socket->Reply(text); };
    if (line == "INFO") {
        reply("INFO " + std::to_string(getpid()) + " " + std::to_string(lastActive_) + "\n");
    } else if (line == "FRONT") {
        if (handlers_.activate) handlers_.activate();
        reply("FRONT\n");
    } else if (line == "QUERY" || line == "CLOSE") {
        // These may run a modal prompt: not here inside the socket's signal, but from the
        // event loop, one at a time.
        pending_.push_back({socket, line == "QUERY" ? Request::Query : Request::Close});
        QMetaObject::invokeMethod(this, &Instances::RunPending, Qt::QueuedConnection);
    } else {
        socket->Abort();
    }
}

void Instances::RunPending() {
    // A request that arrives while a handler's modal loop runs waits for it to return.
    if (running_) return;
    while (!pending_.empty()) {
        const Pending next = pending_.front();
        pending_.pop_front();
        // Nobody waits for the answer of a peer that went away.
        if (!next.socket || !next.socket->Connected()) continue;
        const QPointer<Instances> self(this);
        running_ = true;
        std::string text;
        if (next.request == Request::Query) {
            const bool agree = handlers_.queryEndSession ? handlers_.queryEndSession() : true;
            text = agree ? "QUERY 1\n" : "QUERY 0\n";
        } else {
            if (handlers_.close) handlers_.close();
            text = "CLOSED\n";
        }
        if (!self) return;
        running_ = false;
        if (next.socket && next.socket->Connected()) next.socket->Reply(text);
    }
}

std::vector<Instances::Peer> Instances::Others() {
    std::vector<Peer> peers;
    if (folder_.empty()) return peers;
    // Every peer is asked at once and the whole query has one time limit, so peers that do
    // not answer delay a start by that limit, not by the limit for each of them.
    struct Query {
        std::string path;
        int fd = -1;
        Outcome outcome = Outcome::TimedOut;
        std::string buffer, reply;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    std::vector<Query> queries;
    if (DIR* dir = opendir(folder_.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (!IsSocketName(entry->d_name)) continue;
            std::string path = folder_ + "/" + entry->d_name;
            if (path != socketPath_) {
                Query query;
                query.path = std::move(path);
                queries.push_back(std::move(query));
            }
        }
        closedir(dir);
    }
    QEventLoop loop;
    int waiting = 0;
    for (Query& q : queries) {
        q.fd = ConnectTo(q.path);
        if (q.fd < 0) {
            // A full backlog: alive but busy.
            if (errno != EAGAIN)
                q.outcome = errno == ECONNREFUSED ? Outcome::Refused : Outcome::Gone;
            continue;
        }
        if (!PeerIsUser(q.fd, user_)) {
            q.outcome = Outcome::Foreign;
            continue;
        }
        constexpr std::string_view kInfo = "INFO\n";
        if (send(q.fd, kInfo.data(), kInfo.size(), MSG_NOSIGNAL) != ssize_t(kInfo.size())) {
            q.outcome = Outcome::Gone;
            continue;
        }
        ++waiting;
        q.notifier = std::make_unique<QSocketNotifier>(q.fd, QSocketNotifier::Read);
        QObject::connect(q.notifier.get(), &QSocketNotifier::activated, &loop, [&, query = &q] {
            const ReadStep step = ReadReply(query->fd, query->buffer, query->reply);
            if (step == ReadStep::kMore) return;
            query->outcome = step == ReadStep::kReplied ? Outcome::Replied : Outcome::Gone;
            query->notifier->setEnabled(false);
            if (--waiting == 0) loop.quit();
        });
    }
    if (waiting > 0) {
        QTimer::singleShot(kShortTimeoutMs, &loop, &QEventLoop::quit);
        // Without user input, as in Exchange.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    for (Query& q : queries) {
        if (q.notifier) q.notifier->setEnabled(false);
        if (q.fd >= 0) close(q.fd);
        switch (q.outcome) {
            case Outcome::Refused:
                RemoveStale(q.path);
                break;
            case Outcome::TimedOut:
                peers.push_back({q.path, 0, 0});
                break;
            case Outcome::Replied: {
                // "INFO <pid> <lastActive>"
                std::string_view rest(q.reply);
                std::int64_t pid = 0, last = 0;
                if (!rest.starts_with("INFO ")) break;
                rest.remove_prefix(5);
                const auto blank = rest.find(' ');
                if (blank == std::string_view::npos || !ParseNumber(rest.substr(0, blank), pid) ||
                    !ParseNumber(rest.substr(blank + 1), last))
                    break;
                peers.push_back({q.path, last, static_cast<pid_t>(pid)});
                break;
            }
            case Outcome::Gone:
            case Outcome::Foreign:
                break;
        }
    }
    std::sort(peers.begin(), peers.end(), [](const Peer& a, const Peer& b) {
        return a.lastActive != b.lastActive ? a.lastActive > b.lastActive
                                            : a.socketPath < b.socketPath;
    });
    return peers;
}

std::optional<std::string> Instances::Ask(const Peer& peer, const char* request, int timeoutMs) {
    std::string reply;
    const Outcome outcome = Exchange(peer.socketPath, user_, request, timeoutMs, reply);
    if (outcome == Outcome::Replied) return reply;
    if (outcome == Outcome::Refused) RemoveStale(peer.socketPath);
    SetLastError(outcome == Outcome::Foreign ? kErrorAccessDenied : kErrorBrokenPipe);
    return std::nullopt;
}

std::optional<bool> Instances::QueryEndSession(const Peer& peer) {
    const std::optional<std::string> reply = Ask(peer, "QUERY\n", kNoTimeout);
    if (reply == "QUERY 1") return true;
    if (reply == "QUERY 0") return false;
    return std::nullopt;
}

bool Instances::Close(const Peer& peer) {
    return Ask(peer, "CLOSE\n", kNoTimeout) == "CLOSED";
}

bool Instances::BringToFront(const Peer& peer) {
    return Ask(peer, "FRONT\n", kShortTimeoutMs) == "FRONT";
}

}  // namespace vemlo
