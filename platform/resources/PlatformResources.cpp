/*
 * Keeps a process-wide list of named byte blocks that other code fills and reads. Embedded tables
 * are stored by pointer and single resources by copy, both in the same list, and a lookup takes
 * the newest entry of a name. Each public function that touches the list holds the one mutex for
 * its whole run.
 */
#include "platform/resources/PlatformResources.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform {
namespace {

// A null data marks an entry whose bytes are in owned; otherwise data and size describe bytes that
// the registry does not own.
struct Entry {
  std::string name;
  std::string owned;  // bytes of a resource registered by copy
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

std::string UpperAscii(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The registry is filled at start-up and read afterwards; the mutex keeps a test that registers
// fixtures from racing a reader.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}

// The caller must hold the registry mutex, and may use the pointer only while holding it, since a
// later push_back can move the entries. The search runs backwards so that a later registration
// hides an earlier one.
const Entry* Find(const std::string& name) {
  const std::string key = UpperAscii(name);
  const auto& entries = Registry();
  auto it = std::find_if(entries.rbegin(), entries.rend(),
                         [&](const Entry& e) { return UpperAscii(e.name) == key; });
  return it == entries.rend() ? nullptr : &*it;
}

}  // namespace

EResourceNotFound::EResourceNotFound(const std::string& name)
    : std::runtime_error("Resource " + name + " not found") {}

void RegisterResources(std::span<const ResourceBytes> table) {
  std::lock_guard lock(RegistryMutex());
  for (const auto& r : table) Registry().push_back(Entry{r.name, {}, r.data, r.size});
}

void RegisterResource(const std::string& name, std::string bytes) {
  std::lock_guard lock(RegistryMutex());
  Registry().push_back(Entry{name, std::move(bytes), nullptr, 0});
}

void UnregisterResource(const std::string& name) {
  std::lock_guard lock(RegistryMutex());
  auto& entries = Registry();
  const std::string key = UpperAscii(name);
  // Only copies go, and all of them under that name, so an embedded resource they hid is found
  // again.
  std::erase_if(entries, [&](const Entry& e) { return e.data == nullptr && UpperAscii(e.name) == key; });
}

std::string LoadRCData(const std::string& name) {
  std::lock_guard lock(RegistryMutex());
  const Entry* e = Find(name);
  if (!e) throw EResourceNotFound(name);
  if (e->data == nullptr) return e->owned;
  return std::string(reinterpret_cast<const char*>(e->data), e->size);
}

bool HasResource(const std::string& name) {
  std::lock_guard lock(RegistryMutex());
  return Find(name) != nullptr;
}

std::vector<std::string> ResourceNames() {
  std::lock_guard lock(RegistryMutex());
  std::vector<std::string> names;
  for (const auto& e : Registry()) {
    // A name registered twice is listed once, at the place of its first registration.
    if (std::find(names.begin(), names.end(), e.name) == names.end()) names.push_back(e.name);
  }
  return names;
}

}  // namespace platform
