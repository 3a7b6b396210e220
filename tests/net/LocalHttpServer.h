// A small HTTP server on 127.0.0.1 for the fetch tests: each path answers as the test says, with
// a body, a redirect, a long body, or silence.  It serves on a thread of its own until destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace tallisk::test {

struct HttpAnswer {
    int Status = 200;
    std::string Headers;  // extra header lines, each ending in "\r\n"
    std::string Body;
    // Instead of the body: this many bytes of 'x', sent in pieces (a body too large to take).
    std::int64_t Filler = 0;
    bool Silent = false;  // reads the request and never answers
};

class LocalHttpServer {
public:
    LocalHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        if (::pipe(stop_) != 0) return;
        thread_ = std::thread([this] { Serve(); });
    }
    ~LocalHttpServer() {
        if (thread_.joinable()) {
            [[maybe_unused]] const ssize_t n = ::write(stop_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {listener_, stop_[0], stop_[1]})
            if (fd >= 0) ::close(fd);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void Route(const std::string& path, HttpAnswer answer) {
        const std::lock_guard guard(lock_);
        routes_[path] = std::move(answer);
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Requests() const { return requests_.load(); }
    std::string LastTarget() {
        const std::lock_guard guard(lock_);
        return lastTarget_;
    }

private:
    // Waits for `fd` or the stop pipe; false when stopping.
    bool Await(int fd, short events) {
        pollfd entries[2] = {{fd, events, 0}, {stop_[0], POLLIN, 0}};
        while (::poll(entries, 2, -1) < 0) {
        }
        return (entries[1].revents & POLLIN) == 0;
    }
    bool SendAll(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            if (!Await(fd, POLLOUT)) return false;
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    void Serve() {
        for (;;) {
            if (!Await(listener_, POLLIN)) return;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Answer(fd);
            ::close(fd);
        }
    }
    void Answer(int fd) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!Await(fd, POLLIN)) return;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        ++requests_;
        const std::size_t start = request.find(' ') + 1;
        const std::string target = request.substr(start, request.find(' ', start) - start);
        HttpAnswer answer;
        {
            const std::lock_guard guard(lock_);
            lastTarget_ = target;
            const auto found = routes_.find(target);
            if (found == routes_.end())
                answer.Status = 404;
            else
                answer = found->second;
        }
        if (answer.Silent) {
            // Until the client gives up or the server stops.
            while (Await(fd, POLLIN) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
            return;
        }
        const std::int64_t length =
            answer.Filler > 0 ? answer.Filler : static_cast<std::int64_t>(answer.Body.size());
        std::string head = "HTTP/1.1 " + std::to_string(answer.Status) + " X\r\n" + answer.Headers +
                           "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
        if (!SendAll(fd, head)) return;
        if (answer.Filler <= 0) {
            SendAll(fd, answer.Body);
            return;
        }
        const std::string piece(65536, 'x');
        for (std::int64_t left = answer.Filler; left > 0; left -= static_cast<std::int64_t>(piece.size()))
            if (!SendAll(fd, left >= static_cast<std::int64_t>(piece.size()) ? piece : piece.substr(0, left)))
                return;
    }

    int listener_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::map<std::string, HttpAnswer> routes_;
    std::string lastTarget_;
    std::atomic<int> requests_{0};
};

}  // namespace tallisk::test
