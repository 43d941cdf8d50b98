/*
 * The test's thread calls Serve, Url and Requests while the server's thread runs Loop, which
 * accepts one connection at a time and passes it to Answer. The bodies and recorded targets are
 * shared under m_, and the two flags are atomic. Held connections belong to the server's thread
 * until the destructor has joined it.
 */
#pragma once
// Test support: a small HTTP server on 127.0.0.1 in a thread of its own. It
// serves fixed bodies by path (the part before "?"), answers 404 for any
// other path, records the request targets, and in silent mode accepts
// connections without ever answering (for time limits).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kvtest {

class HttpServer {
public:
    HttpServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below, so several
        // servers can run at once.
        a.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("bind");
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // Started last, because Loop uses the listening socket at once.
        thread_ = std::thread([this] { Loop(); });
    }
    ~HttpServer()
    {
        // The order matters: Loop must have ended before its sockets are closed and held_ is read
        // without a lock.
        stop_ = true;
        thread_.join();
        for (int c : held_) ::close(c);
        ::close(fd_);
    }
    // The thread holds this, so the object must stay where it was built.
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // A second call with the same path replaces the body. The path is given without "?", since
    // Answer cuts the query off before its lookup.
    void Serve(const std::string& path, std::string body)
    {
        std::lock_guard<std::mutex> l(m_);
        bodies_[path] = std::move(body);
    }
    std::vector<std::string> Requests() const
    {
        std::lock_guard<std::mutex> l(m_);
        return requests_;
    }
    std::atomic<bool> silent{false};

private:
    void Loop()
    {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 50 ms limit lets an idle loop look at stop_ again; without it the destructor's
            // join could wait forever for a connection.
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            if (silent) {
                // Kept open so that the client sees neither data nor an end of the connection
                // until the server is destroyed.
                held_.push_back(c);
                continue;
            }
            Answer(c);
            ::close(c);
        }
    }
    void Answer(int c)
    {
        std::string req;
        char buf[4096];
        // The blank line that ends the headers may arrive split over two reads, so the whole text
        // collected so far is searched. A client that sends nothing for 2 seconds is dropped
        // without an answer and is not recorded.
        while (req.find("\r\n\r\n") == std::string::npos && req.size() < 65536) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) return;
            req.append(buf, static_cast<size_t>(n));
        }
        // For "GET /a?n=7 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // "/a?n=7" and the path is "/a".
        const size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) return;
        const std::string target = req.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string path = target.substr(0, target.find('?'));
        std::string answer;
        {
            // The answer is copied together under the lock and sent after its release, so a slow
            // client does not hold up Serve or Requests.
            std::lock_guard<std::mutex> l(m_);
            requests_.push_back(target);
            auto it = bodies_.find(path);
            if (it == bodies_.end()) {
                answer = "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
            } else {
                answer = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                         "\r\nConnection: close\r\n\r\n" + it->second;
            }
        }
        size_t sent = 0;
        while (sent < answer.size()) {
            // One write may take only part of the answer, so the loop goes on from what was sent.
            const ssize_t n = ::write(c, answer.data() + sent, answer.size() - sent);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex m_;
    std::map<std::string, std::string> bodies_;
    std::vector<std::string> requests_;
    std::vector<int> held_;
};

} // namespace kvtest
