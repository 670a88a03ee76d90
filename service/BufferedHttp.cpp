/*
 * Lets the HTTP library handle a request from memory: process_request() reads the bytes through a
 * BufferedExchange, and the answer gathers in answer_ for the caller to send.
 */
#include "service/BufferedHttp.h"

#include <algorithm>
#include <cstring>

namespace awc::service {

ssize_t BufferedExchange::read(char* ptr, size_t size) {
  // Once all the bytes are read the count is 0, which the library takes as the end of the stream.
  const std::size_t count = std::min(size, bytes_.size() - read_);
  std::memcpy(ptr, bytes_.data() + read_, count);
  read_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t BufferedExchange::write(const char* ptr, size_t size) {
  answer_.append(ptr, size);
  return static_cast<ssize_t>(size);
}

void BufferedExchange::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = address_;
  port = port_;
}

void BufferedExchange::get_local_ip_and_port(std::string& ip, int& port) const {
  ip.clear();
  port = 0;
}

bool BufferedHttpServer::Serve(httplib::Stream& stream, bool last_on_connection) {
  bool closed = false;
  const bool ok = process_request(stream, last_on_connection, closed, nullptr);
  return !ok || closed || last_on_connection;
}

}  // namespace awc::service
