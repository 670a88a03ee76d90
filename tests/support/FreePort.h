// Ports of 127.0.0.1 for the servers that tests start as programs of their own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace awc_test {

// A port that was free a moment ago: bound by the system's choice, then closed. type is
// SOCK_STREAM for TCP, SOCK_DGRAM for UDP.
inline int FreePort(int type = SOCK_STREAM) {
  const int sock = socket(AF_INET, type, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
  close(sock);
  return ntohs(address.sin_port);
}

}  // namespace awc_test
