// Other instances: several Instances objects of this process talk over their sockets; fake
// peers made of raw sockets play the crashed, silent and foreign ones.
#include "platform/instances.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "support/temp_env.h"
#include "sys/paths.h"

namespace vemlo {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_un Address(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    return addr;
}

// A socket file nobody listens on any more, as a crashed instance leaves it.
void MakeStaleSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = Address(path);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << path;
    close(fd);
}

// A listening raw socket: a peer that is there but does not speak our way.
int ListenRaw(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un addr = Address(path);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    return fd;
}

// Sends bytes to the socket at path and collects what comes back until the other side ends
// the connection, running this thread's events meanwhile (the servers live on them).
// nullopt when the connection cannot be made or stays open for seconds.
// With several pieces, each is sent after the server has had a moment with the one before.
std::optional<std::string> RawExchange(const std::string& path,
                                       const std::vector<std::string>& pieces) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = Address(path);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return std::nullopt;
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            const auto until = Clock::now() + std::chrono::milliseconds(50);
            while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const std::string& bytes = pieces[i];
        EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    std::string received;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char chunk[256];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            close(fd);
            return received;
        }
        received.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return std::nullopt;
}

std::optional<std::string> RawExchange(const std::string& path, const std::string& bytes) {
    return RawExchange(path, std::vector<std::string>{bytes});
}

// Runs the event loop for a moment (timers and sockets of the servers).
void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

unsigned Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Counts the calls of each handler; answers queries with `answer`.
struct Recorder {
    Instances::Handlers Handlers() {
        return {[this] {
                    ++queries;
                    return answer;
                },
                [this] { ++closes; }, [this] { ++activations; }};
    }
    bool answer = true;
    int queries = 0, closes = 0, activations = 0;
};

// An instance with its own thread and event loop, as in another process: what it does in
// its handlers cannot be served by the asker's waiting loop.
class ThreadedPeer {
  public:
    explicit ThreadedPeer(Instances::Handlers handlers) {
        thread_.reset(QThread::create([this, handlers] {
            Instances peer;
            listening_ = peer.Listen(handlers);
            path_ = peer.SocketPath();
            QEventLoop loop;
            loop_ = &loop;
            ready_.release();
            loop.exec();
        }));
        thread_->start();
        ready_.acquire();
    }
    ~ThreadedPeer() {
        QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        thread_->wait();
    }
    bool listening() const { return listening_; }
    Instances::Peer peer() const { return {path_, 0, 0}; }

  private:
    std::unique_ptr<QThread> thread_;
    QSemaphore ready_;
    QEventLoop* loop_ = nullptr;
    bool listening_ = false;
    std::string path_;
};

class InstancesTest : public ::testing::Test {
  protected:
    std::string Folder() const { return env.runtimeDir() + "/vemlo"; }
    Instances::Peer PeerOf(const Instances& other) const { return {other.SocketPath(), 0, 0}; }

    test::TempEnv env;
};

TEST_F(InstancesTest, RuntimeFolderIsMadePrivate) {
    const mode_t old = umask(0277);  // would leave the folder without write access
    const std::string folder = Instances::RuntimeFolder();
    umask(old);
    EXPECT_EQ(folder, Folder());
    EXPECT_EQ(Mode(Folder()), 0700u);
}

TEST_F(InstancesTest, UnsafeRuntimeFoldersAreRefused) {
    std::filesystem::create_directories(env.work() + "/real");
    chmod((env.work() + "/real").c_str(), 0700);
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const auto MakeFolder = [&](mode_t mode) {
        mkdir(Folder().c_str(), 0700);
        chmod(Folder().c_str(), mode);
    };
    const Case cases[] = {
        {"group and others may enter", [&] { MakeFolder(0755); }},
        {"group may write", [&] { MakeFolder(0770); }},
        {"set-gid", [&] { MakeFolder(02700); }},
        {"a symlink to a private folder",
         [&] { ASSERT_EQ(symlink((env.work() + "/real").c_str(), Folder().c_str()), 0); }},
        {"a file", [&] { env.WriteFile(Folder(), "x"); }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Folder());
        c.make();
        EXPECT_EQ(Instances::RuntimeFolder(), "") << c.what;
        Instances refused;
        EXPECT_FALSE(refused.Listen({})) << c.what;
        EXPECT_TRUE(refused.Others().empty()) << c.what;
    }
}

TEST_F(InstancesTest, ARuntimeFolderOfAnotherOwnerIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a folder away";
    mkdir(Folder().c_str(), 0700);
    ASSERT_EQ(chown(Folder().c_str(), 65534, 65534), 0);
    EXPECT_EQ(Instances::RuntimeFolder(), "");
}

TEST_F(InstancesTest, WithoutXdgRuntimeDirTheFolderIsInTheUsersOwnCache) {
    // Another user's folder under the name once used in /tmp changes nothing.
    const std::string cache = env.root() + "/cache";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    unsetenv("XDG_RUNTIME_DIR");
    const std::string folder = Instances::RuntimeFolder();
    EXPECT_EQ(folder, cache + "/vemlo/run");
    EXPECT_EQ(Mode(folder), 0700u);
    Instances listening;
    EXPECT_TRUE(listening.Listen({}));
    EXPECT_EQ(FolderOf(listening.SocketPath()), folder);
    unsetenv("XDG_CACHE_HOME");
}

TEST_F(InstancesTest, PeersAreFoundAndAnswerQueries) {
    Recorder agrees, refuses;
    refuses.answer = false;
    Instances a, b, asker;
    ASSERT_TRUE(a.Listen(agrees.Handlers()));
    ASSERT_TRUE(b.Listen(refuses.Handlers()));
    EXPECT_EQ(a.SocketPath(), Folder() + "/" + std::to_string(getpid()) + ".sock");
    EXPECT_NE(a.SocketPath(), b.SocketPath());
    EXPECT_EQ(Mode(a.SocketPath()) & 077, 0u);

    const std::vector<Instances::Peer> peers = asker.Others();
    ASSERT_EQ(peers.size(), 2u);
    for (const auto& peer : peers) EXPECT_EQ(peer.pid, getpid());
    EXPECT_EQ(a.Others().size(), 1u);  // never itself

    EXPECT_EQ(asker.QueryEndSession(PeerOf(a)), std::optional<bool>(true));
    EXPECT_EQ(asker.QueryEndSession(PeerOf(b)), std::optional<bool>(false));
    EXPECT_EQ(agrees.queries, 1);
    EXPECT_EQ(refuses.queries, 1);
    EXPECT_EQ(agrees.closes + refuses.closes, 0);

    EXPECT_TRUE(asker.BringToFront(PeerOf(b)));
    EXPECT_EQ(refuses.activations, 1);
    EXPECT_EQ(agrees.activations, 0);
}

TEST_F(InstancesTest, CloseWaitsForThePeersHandlerHoweverLongItTakes) {
    std::atomic<bool> saved = false;
    std::atomic<int> closes = 0;
    ThreadedPeer peer({nullptr,
                       [&] {
                           // Longer than any short time limit: a slow save.
                           std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                           saved = true;
                           ++closes;
                       },
                       nullptr});
    ASSERT_TRUE(peer.listening());
    Instances asker;
    EXPECT_TRUE(asker.Close(peer.peer()));
    EXPECT_TRUE(saved);
    EXPECT_EQ(closes, 1);
}

TEST_F(InstancesTest, AQueryIsAnsweredWhenThePromptReturns) {
    std::atomic<bool> prompted = false;
    ThreadedPeer peer({[&] {
                           std::this_thread::sleep_for(std::chrono::milliseconds(300));
                           prompted = true;
                           return false;
                       },
                       nullptr, nullptr});
    Instances asker;
    EXPECT_EQ(asker.QueryEndSession(peer.peer()), std::optional<bool>(false));
    EXPECT_TRUE(prompted);
}

TEST_F(InstancesTest, AnAskerThatLeavesDuringThePromptHarmsNothing) {
    Recorder later;
    int prompts = 0;
    Instances peer;
    ASSERT_TRUE(peer.Listen({[&] {
                                 ++prompts;
                                 Pump(300);  // the asker goes away meanwhile
                                 return true;
                             },
                             nullptr, nullptr}));
    std::thread asker([path = peer.SocketPath()] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = Address(path);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            send(fd, "QUERY\n", 6, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        close(fd);
    });
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (prompts == 0 && Clock::now() < deadline) Pump(10);
    asker.join();
    Pump(50);
    EXPECT_EQ(prompts, 1);
    // The next asker is answered as usual.
    Instances next;
    EXPECT_EQ(next.QueryEndSession(PeerOf(peer)), std::optional<bool>(true));
    EXPECT_EQ(prompts, 2);
}

TEST_F(InstancesTest, AModalPromptDoesNotStopTheOtherRequests) {
    Instances peer, asker, third;
    int activations = 0;
    std::optional<bool> bringToFrontDuringPrompt;
    std::size_t othersDuringPrompt = 0;
    ASSERT_TRUE(peer.Listen({[&] {
                                 // The prompt's own loop: requests are served inside it.
                                 QEventLoop prompt;
                                 QTimer::singleShot(0, &prompt, [&] {
                                     bringToFrontDuringPrompt = third.BringToFront(PeerOf(peer));
                                     othersDuringPrompt = third.Others().size();
                                     prompt.quit();
                                 });
                                 prompt.exec();
                                 return false;
                             },
                             nullptr, [&] { ++activations; }}));
    EXPECT_EQ(asker.QueryEndSession(PeerOf(peer)), std::optional<bool>(false));
    EXPECT_EQ(bringToFrontDuringPrompt, std::optional<bool>(true));
    EXPECT_EQ(othersDuringPrompt, 1u);
    EXPECT_EQ(activations, 1);
}

TEST_F(InstancesTest, OthersComeMostRecentlyActiveFirst) {
    Instances a, b, c, asker;
    for (Instances* i : {&a, &b, &c}) ASSERT_TRUE(i->Listen({}));
    const auto order = [&] {
        std::vector<std::string> paths;
        for (const auto& peer : asker.Others()) paths.push_back(peer.socketPath);
        return paths;
    };
    a.NoteActivated();
    c.NoteActivated();
    b.NoteActivated();
    EXPECT_EQ(order(), (std::vector<std::string>{b.SocketPath(), c.SocketPath(), a.SocketPath()}));
    a.NoteActivated();
    EXPECT_EQ(order(), (std::vector<std::string>{a.SocketPath(), b.SocketPath(), c.SocketPath()}));
    // F6 from a goes to the one active before it.
    ASSERT_FALSE(a.Others().empty());
    EXPECT_EQ(a.Others().front().socketPath, b.SocketPath());
}

TEST_F(InstancesTest, StaleSocketsAreRemovedAndNeverBlockAStart) {
    ASSERT_NE(Instances::RuntimeFolder(), "");
    const std::string crashed = Folder() + "/999999.sock";
    const std::string ours = Folder() + "/" + std::to_string(getpid()) + ".sock";
    MakeStaleSocket(crashed);
    MakeStaleSocket(ours);  // a crashed instance that had our pid

    Recorder recorder;
    Instances peer, asker;
    ASSERT_TRUE(peer.Listen(recorder.Handlers()));
    EXPECT_EQ(peer.SocketPath(), ours);
    EXPECT_EQ(asker.Others().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(crashed));
    EXPECT_EQ(asker.QueryEndSession(PeerOf(peer)), std::optional<bool>(true));

    MakeStaleSocket(crashed);
    EXPECT_EQ(asker.QueryEndSession({crashed, 0, 0}), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(crashed));
    // Files that are not instance sockets are left alone.
    env.WriteFile(Folder() + "/notes.txt", "x");
    asker.Others();
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/notes.txt"));
}

TEST_F(InstancesTest, APeerThatGoesAwayEndsTheWait) {
    ASSERT_NE(Instances::RuntimeFolder(), "");
    struct Case {
        const char* what;
        std::string reply;  // sent before the connection is closed
    };
    const Case cases[] = {
        {"no reply", ""}, {"a wrong reply", "QUERY 7\n"}, {"no line end", "QUERY 1"}};
    for (const auto& c : cases) {
        const std::string path = Folder() + "/424242.sock";
        std::filesystem::remove(path);
        const int listener = ListenRaw(path);
        std::thread fake([&] {
            const int fd = accept(listener, nullptr, nullptr);
            char request[64];
            recv(fd, request, sizeof request, 0);  // the request, then (after a while) away
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            send(fd, c.reply.data(), c.reply.size(), MSG_NOSIGNAL);
            close(fd);
        });
        Instances asker;
        EXPECT_EQ(asker.QueryEndSession({path, 0, 0}), std::nullopt) << c.what;
        fake.join();
        close(listener);
    }
}

TEST_F(InstancesTest, AnInstanceThatDoesNotAnswerIsStillListedLast) {
    ASSERT_NE(Instances::RuntimeFolder(), "");
    const std::string busy = Folder() + "/424243.sock";
    const int listener = ListenRaw(busy);  // accepts (the kernel does) but never replies
    Instances a, asker;
    ASSERT_TRUE(a.Listen({}));
    const auto peers = asker.Others();
    ASSERT_EQ(peers.size(), 2u);
    EXPECT_EQ(peers[0].socketPath, a.SocketPath());
    EXPECT_EQ(peers[1].socketPath, busy);
    EXPECT_EQ(peers[1].lastActive, 0);
    EXPECT_TRUE(std::filesystem::exists(busy));
    close(listener);
}

TEST_F(InstancesTest, SilentPeersAreAskedAllAtOnce) {
    ASSERT_NE(Instances::RuntimeFolder(), "");
    std::vector<int> listeners;
    for (int i = 0; i < 5; ++i)
        listeners.push_back(ListenRaw(Folder() + "/42424" + std::to_string(i) + ".sock"));
    // Looked at from inside the query's wait: every silent peer has been asked already, so
    // the wait for all of them is the wait for one.
    int askedWhileWaiting = -1;
    QTimer::singleShot(0, [&] {
        askedWhileWaiting = 0;
        for (const int listener : listeners) {
            pollfd p{listener, POLLIN, 0};
            askedWhileWaiting += poll(&p, 1, 0) == 1;
        }
    });
    Instances asker;
    const auto peers = asker.Others();
    EXPECT_EQ(askedWhileWaiting, 5);
    ASSERT_EQ(peers.size(), 5u);
    for (const auto& peer : peers) EXPECT_EQ(peer.lastActive, 0) << peer.socketPath;
    for (const int listener : listeners) close(listener);
}

// Connects (without blocking) and returns the socket, or -1 when the backlog is full.
int ConnectNow(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un addr = Address(path);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return fd;
    close(fd);
    return -1;
}

TEST_F(InstancesTest, AFloodOfIdleConnectionsLeavesTheInstanceReachable) {
    Instances server;
    ASSERT_TRUE(server.Listen({}));
    const std::string path = server.SocketPath();
    // This process may open only a few more descriptors than it has now.
    const auto used = std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                    std::filesystem::directory_iterator());
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(used + 12);
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t flood = fork();
    if (flood == 0) {
        setrlimit(RLIMIT_NOFILE, &saved);
        // 200 connections that never say anything, held open.
        std::vector<int> idle;
        for (int tries = 0; idle.size() < 200 && tries < 4000; ++tries) {
            const int fd = ConnectNow(path);
            if (fd >= 0)
                idle.push_back(fd);
            else
                usleep(1000);
        }
        // Then one real request, which must be answered.
        bool answered = false;
        for (int tries = 0; !answered && tries < 400; ++tries) {
            const int fd = ConnectNow(path);
            if (fd < 0) {
                usleep(10000);
                continue;
            }
            (void)!write(fd, "INFO\n", 5);
            pollfd p{fd, POLLIN, 0};
            char reply[64] = {};
            answered = poll(&p, 1, 4000) == 1 && read(fd, reply, sizeof reply) > 5 &&
                       std::strncmp(reply, "INFO ", 5) == 0;
            close(fd);
        }
        (void)!write(done[1], "x", 1);
        _exit(answered ? 0 : 1);
    }
    close(done[1]);
    setrlimit(RLIMIT_NOFILE, &low);
    int status = -1;
    for (int i = 0; i < 1000 && waitpid(flood, &status, WNOHANG) == 0; ++i) Pump(20);
    setrlimit(RLIMIT_NOFILE, &saved);
    if (waitpid(flood, &status, WNOHANG) == 0) {
        kill(flood, SIGKILL);
        waitpid(flood, &status, 0);
    }
    close(done[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the request after the flood got no answer";
    EXPECT_TRUE(std::filesystem::exists(path)) << "still listening";
}

TEST_F(InstancesTest, MalformedRequestsAreDropped) {
    Recorder recorder;
    Instances peer;
    ASSERT_TRUE(peer.Listen(recorder.Handlers()));
    const std::string requests[] = {
        "HELLO\n",
        "QUERY now\n",
        "query\n",
        "QUERY\r\n",
        "\n",
        std::string(5000, 'Q'),
        std::string("QU\0ERY\n", 7),
        std::string(100, 'A') + "\n",
    };
    for (const std::string& request : requests) {
        EXPECT_EQ(RawExchange(peer.SocketPath(), request), std::optional<std::string>(""))
            << request.substr(0, 20);
    }
    Pump(50);
    EXPECT_EQ(recorder.queries + recorder.closes + recorder.activations, 0);
    // The peer is unharmed and still answers a proper request.
    const auto info = RawExchange(peer.SocketPath(), "INFO\n");
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->starts_with("INFO " + std::to_string(getpid()) + " ")) << *info;
    EXPECT_EQ(RawExchange(peer.SocketPath(), "QUERY\n"), std::optional<std::string>("QUERY 1\n"));
}

TEST_F(InstancesTest, ARequestInPiecesOrWithMoreAfterItIsAnsweredOnce) {
    Recorder recorder;
    Instances peer;
    ASSERT_TRUE(peer.Listen(recorder.Handlers()));
    const struct {
        std::vector<std::string> pieces;
        std::string reply;
        int activations;
    } cases[] = {
        {{"FR", "ON", "T\n"}, "FRONT\n", 1},
        {{"FRONT\nFRONT\nFRONT\n"}, "FRONT\n", 1},
        {{"FRONT\n" + std::string(5000, 'x')}, "FRONT\n", 1},
        {{"QUE", "RY\nCLOSE\n"}, "QUERY 1\n", 0},
        {{std::string(40, 'F'), std::string(40, 'F')}, "", 0},  // too long before its end
    };
    for (const auto& c : cases) {
        const std::string label = ::testing::PrintToString(c.pieces).substr(0, 40);
        recorder.activations = 0;
        EXPECT_EQ(RawExchange(peer.SocketPath(), c.pieces), std::optional<std::string>(c.reply))
            << label;
        Pump(20);
        EXPECT_EQ(recorder.activations, c.activations) << label;
    }
    EXPECT_EQ(recorder.closes, 0);
    EXPECT_EQ(recorder.queries, 1);

    // A request whose sender shuts its writing end right after it is still answered.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = Address(peer.SocketPath());
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(send(fd, "FRONT\n", 6, MSG_NOSIGNAL), 6);
    ASSERT_EQ(shutdown(fd, SHUT_WR), 0);
    std::string received;
    for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        char chunk[64];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        received.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    EXPECT_EQ(received, "FRONT\n");
    EXPECT_EQ(recorder.activations, 1);
}

TEST(PeerUidTest, TheComparisonFailsClosed) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(PeerUid(pair[0]), std::optional<uid_t>(geteuid()));
    EXPECT_TRUE(PeerIsUser(pair[0], geteuid()));
    EXPECT_FALSE(PeerIsUser(pair[0], geteuid() + 1));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    EXPECT_FALSE(PeerIsUser(pipeFds[0], geteuid()));  // not a socket: unknown, refused
    EXPECT_FALSE(PeerIsUser(-1, geteuid()));
    for (int fd : {pair[0], pair[1], pipeFds[0], pipeFds[1]}) close(fd);
}

TEST_F(InstancesTest, BothEndsRefuseAnotherUser) {
    const uid_t stranger = geteuid() + 1;
    Recorder real, fake;
    Instances ours;
    Instances strangersServer(nullptr, stranger);  // accepts only that other user
    ASSERT_TRUE(ours.Listen(real.Handlers()));
    ASSERT_TRUE(strangersServer.Listen(fake.Handlers()));

    // The server end: our connections are dropped, its handlers never run.
    Instances asker;
    const auto peers = asker.Others();
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].socketPath, ours.SocketPath());
    EXPECT_EQ(asker.QueryEndSession(PeerOf(strangersServer)), std::nullopt);
    EXPECT_FALSE(asker.BringToFront(PeerOf(strangersServer)));
    EXPECT_EQ(fake.queries + fake.activations, 0);

    // The client end: a server of another user is not asked anything.
    Instances strangersClient(nullptr, stranger);
    EXPECT_TRUE(strangersClient.Others().empty());
    EXPECT_EQ(strangersClient.QueryEndSession(PeerOf(ours)), std::nullopt);
    EXPECT_FALSE(strangersClient.Close(PeerOf(ours)));
    Pump(50);
    EXPECT_EQ(real.queries + real.closes, 0);
}

TEST_F(InstancesTest, ARealOtherUserIsDroppedEvenWhenTheFileLetsItIn) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    Recorder recorder;
    Instances peer;
    ASSERT_TRUE(peer.Listen(recorder.Handlers()));
    // Open the way on purpose, so only the peer check stands between the two users.
    chmod(env.root().c_str(), 0711);
    chmod(env.runtimeDir().c_str(), 0711);
    chmod(Folder().c_str(), 0711);
    chmod(peer.SocketPath().c_str(), 0777);

    const std::string path = peer.SocketPath();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Raw system calls only in the child of a Qt process.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = Address(path);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) _exit(11);
        send(fd, "FRONT\n", 6, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) _exit(12);  // neither reply nor hang-up
        char reply[16];
        // Dropped without a word: an end of file, or a reset for the unread request.
        _exit(recv(fd, reply, sizeof reply, 0) > 0 ? 13 : 0);
    }
    int status = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0 && Clock::now() < deadline) Pump(10);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);  // 11 would mean the test never reached the check
    EXPECT_EQ(recorder.activations, 0);
}

}  // namespace
}  // namespace vemlo

namespace vemlo {
namespace {

// Another program looking for instances while this one starts to listen: a connection that
// is refused makes it remove the name as stale. The name must only appear once it answers,
// or a starting instance loses its socket and can never be reached.
TEST_F(InstancesTest, AStartingInstanceIsNeverTakenForAStaleOne) {
    Instances self;
    ASSERT_TRUE(self.Listen({}));
    std::atomic<bool> stop{false};
    std::thread looker([&] {
        while (!stop) {
            for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
                const std::string path = entry.path().string();
                const std::string name = entry.path().filename().string();
                if (!name.ends_with(".sock") || name[0] == '.' || path == self.SocketPath())
                    continue;
                sockaddr_un addr{};
                addr.sun_family = AF_UNIX;
                std::memcpy(addr.sun_path, path.data(), path.size());
                const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 &&
                    errno == ECONNREFUSED)
                    unlink(path.c_str());
                close(fd);
            }
        }
    });
    int lost = 0;
    for (int i = 0; i < 3000 && lost == 0; ++i) {
        Instances starting;
        EXPECT_TRUE(starting.Listen({}));
        std::this_thread::yield();
        struct stat st {};
        if (lstat(starting.SocketPath().c_str(), &st) != 0) ++lost;
    }
    stop = true;
    looker.join();
    EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace vemlo
