// BufferedHttp: the HTTP library's parsing and routing, driven by requests that the connection loop
// has already read whole, rather than by the library's own sockets.
#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace awc::service {

// One request's bytes as the HTTP library's stream: it reads them and collects the answer, which
// the caller then writes.
class BufferedExchange : public httplib::Stream {
 public:
  // bytes must outlive the exchange; address and port are the client's.
  BufferedExchange(std::string_view bytes, std::string address, int port)
      : bytes_(bytes), address_(std::move(address)), port_(port) {}

  bool is_readable() const override { return read_ < bytes_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return INVALID_SOCKET; }

  // How many of the bytes the library has read so far.
  std::size_t Consumed() const { return read_; }
  std::string TakeAnswer() { return std::move(answer_); }

 private:
  std::string_view bytes_;
  std::string address_;
  int port_;
  std::size_t read_ = 0;
  std::string answer_;
};

class BufferedHttpServer : public httplib::Server {
 public:
  // Parses, routes and answers one request of stream; returns whether the connection must close
  // after the answer.
  bool Serve(httplib::Stream& stream, bool last_on_connection);
};

}  // namespace awc::service
