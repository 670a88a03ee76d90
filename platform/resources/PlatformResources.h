// The program's own RCDATA resources, looked up by name. No Qt here: the libraries below the
// windows and the command-line tools read resources through this registry too.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A resource name that the registry does not hold: "Resource NAME not found".
class EResourceNotFound : public std::runtime_error {
 public:
  explicit EResourceNotFound(const std::string& name);
};

struct ResourceBytes {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// Adds a table of resources whose bytes live for the whole program (the embedded ones).
void RegisterResources(std::span<const ResourceBytes> table);
// Adds or replaces one resource with a copy of bytes; later registrations win.
void RegisterResource(const std::string& name, std::string bytes);
// Removes a resource added by RegisterResource (tests use it to restore the built-in one).
void UnregisterResource(const std::string& name);

// All bytes of the named resource. Names are compared ignoring ASCII letter case, as resource
// names are. Throws EResourceNotFound.
std::string LoadRCData(const std::string& name);
bool HasResource(const std::string& name);
// Names of every registered resource, in registration order.
std::vector<std::string> ResourceNames();

}  // namespace platform
