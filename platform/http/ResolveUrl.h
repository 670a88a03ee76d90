// Addresses named relative to another address, as in playlists, made absolute.
#pragma once

#include <string>

namespace platform {

// ref resolved against base as a browser would; "" when either is not a usable address.
std::string ResolveUrl(const std::string& base, const std::string& ref);

}  // namespace platform
