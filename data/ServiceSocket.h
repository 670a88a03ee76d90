// Where the bundled service listens when the build reaches it over a Unix socket: a path under the
// user's runtime folder, so that only this user's own service can answer the program.
#pragma once

#include <string>

// $XDG_RUNTIME_DIR joined with the build's socket path; empty when the build reaches its service
// over TCP or when the runtime folder is not set.
std::string BundledServiceSocket();
// The socket through which url is to be reached: BundledServiceSocket() for the addresses under
// the build's service address, empty (TCP) for any other.
std::string ServiceSocketFor(const std::string& url);
