// The other running editors of this user: each instance listens on a local socket in a
// private runtime folder ($XDG_RUNTIME_DIR/vemlo, else $XDG_CACHE_HOME/vemlo/run), and the others
// find it there, ask it to end the session, close it or bring it to the front. Both ends of every
// connection check that the other side is the same user.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

namespace vemlo {

class PeerConnection;

// The user of the process at the other end of a connected local socket; nullopt when the
// system cannot tell.
std::optional<uid_t> PeerUid(int socketDescriptor);
// True only when the peer is known to be that user: an unknown peer is refused.
bool PeerIsUser(int socketDescriptor, uid_t user);

// This instance's socket and its requests to the others. Needs a running Qt application
// object: both sides work on its event loop.
class Instances : public QObject {
    Q_OBJECT
  public:
    struct Handlers {
        std::function<bool()> queryEndSession;  // this instance's answer: true = agree to end
                                                // (runs the owner's save prompt; may be modal)
        std::function<void()> close;            // close the window now; returns after the
                                                // instance saved its settings
        std::function<void()> activate;         // bring the window to the front
    };
    struct Peer {
        std::string socketPath;
        std::int64_t lastActive = 0;  // CLOCK_MONOTONIC nanoseconds; 0 when it did not answer
        pid_t pid = 0;
    };

    // user: whose peers are accepted (this process's user; tests pass another to see the
    // checks refuse). The folder is taken from the environment here.
    explicit Instances(QObject* parent = nullptr, uid_t user = geteuid());
    ~Instances() override;

    // Created when missing; empty when it is not a folder of ours with mode 0700 (a symlink,
    // another owner, wider access), so nothing of ours is placed where others can reach it.
    static std::string RuntimeFolder();
    const std::string& Folder() const { return folder_; }
    const std::string& SocketPath() const { return socketPath_; }  // empty until Listen

    // Starts serving the others' requests on this instance's event loop. The handlers must
    // not delete this object (deleteLater is fine).
    bool Listen(Handlers handlers);
    // Our window became active (the order F6 goes by).
    void NoteActivated();
    // The other instances, most recently active first. Sockets left by crashed instances are
    // removed on the way.
    std::vector<Peer> Others();

    // Each request below waits for the peer's reply. The wait runs the event loop without
    // user input, so this instance still answers requests meanwhile (two instances asking
    // each other cannot lock up).
    // The peer's answer; nullopt when it is gone or refuses us. No time limit: its user may
    // sit at the save prompt for long.
    std::optional<bool> QueryEndSession(const Peer& peer);
    // Returns once the peer's close handler has returned (its settings are saved).
    bool Close(const Peer& peer);
    bool BringToFront(const Peer& peer);

  private:
    enum class Request { Query, Close };
    struct Pending {
        QPointer<PeerConnection> socket;
        Request request;
    };

    void AcceptConnections();
    // Ends the connection that has waited longest without a request (room for a new one).
    void DropOldestIdle();
    void ReadRequest(PeerConnection* socket);
    void RunPending();
    std::optional<std::string> Ask(const Peer& peer, const char* request, int timeoutMs);

    uid_t user_;
    std::string folder_;
    std::string socketPath_;
    int listener_ = -1;  // our listening socket; the file is removed when we go
    QSocketNotifier* acceptNotifier_ = nullptr;
    std::deque<QPointer<PeerConnection>> idle_;  // connected, no request read yet; oldest first
    Handlers handlers_;
    std::int64_t lastActive_ = 0;
    std::deque<Pending> pending_;
    bool running_ = false;  // a query or close handler is running (maybe in a modal loop)
};

}  // namespace vemlo
