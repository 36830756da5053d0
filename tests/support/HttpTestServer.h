// A small HTTP/1.1 server for tests: listens on 127.0.0.1 on a port the system picks,
// answers each connection's one request from a table of routes on a thread of its
// own, then closes the connection; every request read is recorded. A route can leave
// out the length, announce a length it never sends, drop the connection part-way, or
// hold its answer until the test releases it. Every wait is bounded; the destructor
// stops and joins everything.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testhttp {

struct Request {
  std::string method;
  std::string path;
  std::string head; // the request line and header lines as received
  std::string body;
  // The value of a header (its name in any case), "" when absent.
  std::string Header(const std::string& name) const {
    std::string lower = Lower(head), wanted = Lower("\r\n" + name + ": ");
    size_t at = lower.find(wanted);
    if (at == std::string::npos) return "";
    at += wanted.size();
    return head.substr(at, head.find("\r\n", at) - at);
  }
  static std::string Lower(std::string text) {
    for (char& c : text)
      c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
  }
};

struct Response {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool sendLength = true;       // a Content-Length header (else the close ends the body)
  int64_t announcedLength = -1; // the length to announce in place of the body's
  size_t dropAfter = std::string::npos; // close after this many body bytes
  size_t holdAfter = std::string::npos; // send the head and this many body bytes, then hold
};

using Handler = std::function<Response(const Request&)>;

class Server {
public:
  static constexpr auto kBound = std::chrono::seconds(10); // the longest any wait lasts

  Server() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 64) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
  }
  ~Server() { Stop(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int Port() const { return m_port; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  void Route(const std::string& path, Response response) {
    Route(path, [response](const Request&) { return response; });
  }
  void Route(const std::string& path, Handler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes[path] = std::move(handler);
  }
  // Lets every held answer go on, now and from now on.
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_wake.notify_all();
  }
  // Connections holding their answer now.
  int Holding() const { return m_holding.load(); }
  // Requests answered or being answered.
  int Requests() const { return m_requests.load(); }
  // Every request read so far, in the order they were read.
  std::vector<Request> Recorded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recorded;
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopped) return;
      m_stopped = true;
      m_wake.notify_all();
      for (int fd : m_open)
        ::shutdown(fd, SHUT_RDWR);
    }
    if (m_acceptor.joinable()) m_acceptor.join();
    for (std::thread& t : m_connections)
      t.join();
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
  }

private:
  bool Stopped() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
  }

  void AcceptLoop() {
    while (!Stopped()) {
      pollfd p{m_listen, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int fd = ::accept(m_listen, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(m_mutex);
      m_open.push_back(fd);
      m_connections.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Reads until the head is complete and the announced body has arrived.
  bool ReadRequest(int fd, Request* request) {
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + kBound;
    size_t headEnd = std::string::npos;
    size_t wanted = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) break;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char chunk[4096];
      ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      data.append(chunk, size_t(n));
      if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
        request->head = data.substr(0, headEnd + 2);
        std::string length = request->Header("Content-Length");
        wanted = length.empty() ? 0 : size_t(std::stoul(length));
      }
    }
    if (headEnd == std::string::npos) return false;
    request->body = data.substr(headEnd + 4, wanted);
    size_t space = request->head.find(' ');
    request->method = request->head.substr(0, space);
    request->path = request->head.substr(space + 1, request->head.find(' ', space + 1) - space - 1);
    return true;
  }

  static void SendAll(int fd, const char* bytes, size_t n) {
    while (n > 0) {
      ssize_t sent = ::send(fd, bytes, n, MSG_NOSIGNAL);
      if (sent <= 0) return;
      bytes += sent;
      n -= size_t(sent);
    }
  }

  void Hold() {
    ++m_holding;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_for(lock, kBound, [this] { return m_released || m_stopped; });
    --m_holding;
  }

  void Serve(int fd) {
    Request request;
    if (ReadRequest(fd, &request)) {
      ++m_requests;
      Handler handler;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_recorded.push_back(request);
        auto route = m_routes.find(request.path);
        if (route != m_routes.end()) handler = route->second;
      }
      Response response;
      if (handler) {
        response = handler(request);
      } else {
        response.status = 404;
        response.reason = "Not Found";
        response.body = "no route";
      }
      std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
      for (const auto& [name, value] : response.headers)
        head += name + ": " + value + "\r\n";
      if (response.sendLength)
        head += "Content-Length: " +
                std::to_string(response.announcedLength >= 0 ? response.announcedLength
                                                             : int64_t(response.body.size())) +
                "\r\n";
      head += "Connection: close\r\n\r\n";
      SendAll(fd, head.data(), head.size());
      size_t first = std::min(response.body.size(), std::min(response.dropAfter, response.holdAfter));
      SendAll(fd, response.body.data(), first);
      if (response.dropAfter == std::string::npos) {
        if (response.holdAfter != std::string::npos) Hold();
        SendAll(fd, response.body.data() + first, response.body.size() - first);
      }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = 0; i < m_open.size(); ++i)
      if (m_open[i] == fd) m_open.erase(m_open.begin() + std::ptrdiff_t(i));
    ::close(fd);
  }

  int m_listen = -1;
  int m_port = 0;
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_released = false;
  bool m_stopped = false;
  std::map<std::string, Handler> m_routes;
  std::vector<std::thread> m_connections;
  std::vector<int> m_open;
  std::vector<Request> m_recorded;
  std::atomic<int> m_holding{0};
  std::atomic<int> m_requests{0};
};

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
inline int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

} // namespace testhttp
