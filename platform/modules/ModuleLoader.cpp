/*
 * Finds one of the program's own files and loads it as a module. The search order comes from
 * ProgramFileCandidates; LoadModule walks such a list, stops at the first candidate that has all
 * entry points, and otherwise collects one reason per candidate.
 */
#include "platform/modules/ModuleLoader.h"

#include <dlfcn.h>

#include <filesystem>

namespace platform {

std::vector<std::string> ProgramFileCandidates(const std::string& file_name, const std::string& build_path) {
  std::vector<std::string> candidates;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, only build_path is left to try.
  if (!error) candidates.push_back((program.parent_path() / file_name).string());
  candidates.push_back(build_path);
  return candidates;
}

std::optional<LoadedModule> LoadModule(const std::vector<std::string>& candidates,
                                       const std::vector<std::string>& entry_points, std::string& failure) {
  failure.clear();
  for (const std::string& path : candidates) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
      failure += path + ": not found; ";
      continue;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      failure += std::string(dlerror()) + "; ";
      continue;
    }
    LoadedModule module{path, {}};
    std::string missing;
    // The loop goes on after a missing symbol so that the reason names them all, as in "x.so:
    // lacks a b".
    for (const std::string& name : entry_points) {
      void* entry = dlsym(handle, name.c_str());
      if (!entry) missing += " " + name;
      module.entry_points.push_back(entry);
    }
    if (missing.empty()) {
      failure.clear();
      return module;
    }
    failure += path + ": lacks" + missing + "; ";
    dlclose(handle);
  }
  // Drops the "; " after the last reason.
  if (failure.size() >= 2) failure.resize(failure.size() - 2);
  return std::nullopt;
}

}  // namespace platform
