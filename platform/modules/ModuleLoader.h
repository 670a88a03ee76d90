// Finding and loading the program's own files at run time: its modules (shared objects that hold
// a library behind a seam of ours, so that the library is loaded only when it is first needed)
// and its helper programs. One search rule for all of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where a file of the program's own is looked for, in order: beside the running program (the
// installed layout), then build_path, where the build put it.
std::vector<std::string> ProgramFileCandidates(const std::string& file_name, const std::string& build_path);

// A loaded module's entry points, in the order they were asked for. The module stays loaded for
// the rest of the process.
struct LoadedModule {
  std::string path;
  std::vector<void*> entry_points;
};

// Loads the first of candidates that exists, opens with all its symbols bound (RTLD_NOW, kept
// local) and has every one of entry_points. None, with a reason for each candidate tried in
// failure, when no candidate does.
std::optional<LoadedModule> LoadModule(const std::vector<std::string>& candidates,
                                       const std::vector<std::string>& entry_points, std::string& failure);

}  // namespace platform
