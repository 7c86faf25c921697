/*
 * Puts artificial latency between a local client and a local server. An accepting thread opens one
 * connection to the target for every client and starts a reader and a writer thread for each
 * direction. The reader stamps incoming bytes with the time they are due and queues them in a
 * shared pipe, and the writer sleeps until that time before sending. The destructor must stop
 * accepting first, then wake and join the pipe threads, and close their sockets last.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestro::bench {

// A TCP relay on 127.0.0.1 in front of a local server that holds every piece of data for a
// one-way delay in each direction, as a mobile link would: each TLS round and each request then
// costs a round trip. (Connection set-up itself is not delayed: the relay's kernel accepts at
// once.) Pieces keep their order and the relay keeps reading while they wait.
class LinkRelay {
public:
    LinkRelay(int targetPort, std::chrono::milliseconds oneWay) : targetPort_(targetPort), oneWay_(oneWay) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address = Loopback(0);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 64);
        // Port 0 let the kernel choose a free port, so the real number has to be read back from
        // the socket.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, because the thread uses listener_, targetPort_ and the containers as soon
        // as it runs.
        acceptor_ = std::thread([this] { Accept(); });
    }

    ~LinkRelay() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Once the acceptor is joined, links_ and threads_ can no longer grow, so the loops below
        // reach every link and thread.
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (const auto& link : links_) {
            ::shutdown(link->client, SHUT_RDWR);
            ::shutdown(link->server, SHUT_RDWR);
        }
        // The shutdowns above end blocked recv calls. Pipe threads never take mutex_, so joining
        // under the lock cannot deadlock. Descriptors are closed only afterwards, so no thread can
        // touch a reused number.
        for (auto& thread : threads_) thread.join();
        for (const auto& link : links_) {
            ::close(link->client);
            ::close(link->server);
        }
    }

    LinkRelay(const LinkRelay&) = delete;
    LinkRelay& operator=(const LinkRelay&) = delete;

    std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

private:
    using Clock = std::chrono::steady_clock;

    struct Link {
        int client = -1;
        int server = -1;
    };

    // One direction: pieces read from `from`, each written to `to` once its delay is over.
    struct Pipe {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::pair<Clock::time_point, std::string>> pieces;
        bool ended = false;
    };

    static sockaddr_in Loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return address;
    }

    void Accept() {
        while (!stopping_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in target = Loopback(targetPort_);
            if (::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
                ::close(client);
                ::close(server);
                // A refused target costs only this client; the loop goes on to serve the next one.
                continue;
            }
            // Without this, Nagle's algorithm could hold small writes back and add waiting beyond
            // oneWay_.
            const int yes = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            std::lock_guard lock(mutex_);
            links_.push_back(std::make_unique<Link>(Link{client, server}));
            for (auto [from, to] : {std::pair{client, server}, std::pair{server, client}}) {
                // Both threads of a direction share ownership, so the pipe lives until the later
                // one finishes.
                auto pipe = std::make_shared<Pipe>();
                threads_.emplace_back([this, from, pipe] { Read(from, *pipe); });
                threads_.emplace_back([to, pipe] { Write(to, *pipe); });
            }
        }
    }

    void Read(int from, Pipe& pipe) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
            std::lock_guard lock(pipe.mutex);
            if (got <= 0) {
                pipe.ended = true;
                pipe.ready.notify_all();
                return;
            }
            // The delay counts from arrival, so waits overlap: at 50 ms, pieces read at 0 and 10
            // ms are due at 50 and 60, not 50 and 100.
            pipe.pieces.emplace_back(Clock::now() + oneWay_, std::string(buffer, static_cast<std::size_t>(got)));
            pipe.ready.notify_all();
        }
    }

    static void Write(int to, Pipe& pipe) {
        for (;;) {
            std::unique_lock lock(pipe.mutex);
            pipe.ready.wait(lock, [&] { return pipe.ended || !pipe.pieces.empty(); });
            // Empty after the wait means ended with everything sent, so the end of stream is
            // passed on while the opposite direction stays open.
            if (pipe.pieces.empty()) {
                ::shutdown(to, SHUT_WR);
                return;
            }
            auto [due, piece] = std::move(pipe.pieces.front());
            pipe.pieces.pop_front();
            // Released before sleeping, so that Read can go on stamping and queuing pieces.
            lock.unlock();
            std::this_thread::sleep_until(due);
            for (std::size_t sent = 0; sent < piece.size();) {
                const ssize_t wrote = ::send(to, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) return;
                sent += static_cast<std::size_t>(wrote);
            }
        }
    }

    const int targetPort_;
    const std::chrono::milliseconds oneWay_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Link>> links_;
    std::vector<std::thread> threads_;
};

}  // namespace kestro::bench
