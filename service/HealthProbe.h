// HealthProbe: whether this program's own service answers at an address. Another server there (a
// web server on the port, a stale socket) is no answer, whatever it sends: only a 200 to
// GET /healthz that names the service in its Server header counts.
#pragma once

#include <chrono>
#include <string>

namespace awc::service {

// The Server header of the service's answers.
inline constexpr char kServerName[] = "awc-service";

// Asks once, giving up after timeout. socket_path empty asks host:port over TCP.
bool OwnServiceAnswers(const std::string& socket_path, const std::string& host, int port,
                       std::chrono::milliseconds timeout);

// Whether the bytes of a whole HTTP answer are the service's own health answer.
bool IsOwnHealthAnswer(const std::string& answer);

}  // namespace awc::service
