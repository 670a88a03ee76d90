// awc-media-probe MODULE...: prints the media player control's versionInfo text, found out by
// loading the first of the engine modules given and starting a player core. The control runs it
// as a process of its own (MediaPlayerVersionCheck.h), so that it need not load libmpv for the
// answer. Fails (status 1, the reason on standard error) when no module loads.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/mediaplayer/MediaVersionEntry.h"
#include "platform/modules/ModuleLoader.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> candidates(argv + 1, argv + argc);
  std::string failure;
  const auto module = platform::LoadModule(candidates, {kMediaVersionInfoSymbol}, failure);
  if (!module) {
    std::fprintf(stderr, "media player: no engine module: %s\n", failure.c_str());
    return 1;
  }
  std::string version_info;
  reinterpret_cast<MediaVersionInfoFunction*>(module->entry_points[0])(version_info);
  std::printf("%s\n", version_info.c_str());
  return 0;
}
