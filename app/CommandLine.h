// The program's own command-line options, handled before the windows exist so that --help,
// --version and a faulty catalog folder answer on the terminal without needing a display.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The environment variable that names a catalog folder when --catalogs is not given.
inline constexpr const char* kCatalogsVariable = "AWC_CATALOGS";
// The environment variable that names playlists to open beside those of --playlist, separated by ';'.
inline constexpr const char* kPlaylistsVariable = "AWC_PLAYLISTS";

// What the program reads from its environment at start; each is null when not set.
struct StartEnvironment {
  const char* catalogs = nullptr;
  const char* playlists = nullptr;
};

// What the user asked to open beside the catalogs.
struct UserSources {
  std::optional<std::string> directory;  // a station directory server
  std::vector<std::string> playlists;    // files, file:// addresses or http(s) addresses, in order
  std::vector<std::string> guides;       // programme guides, the same kinds
};

// Handles --help, --version and --catalogs DIR (also --catalogs=DIR, or the folder named by
// catalogs_from_environment, which may be null; the option wins). A catalog folder holds sources in
// the format of catalogs/; its resources replace the built-in ones in the resource registry.
// Removes the options it handled from argv, leaving the rest (Qt's own options) in their order.
// The user's sources go to *sources when sources is not null: --directory URL gives the station
// directory's address; --playlist FILE-or-URL (repeatable), then the environment's playlists, and
// then every argument after "--" (as a file manager passes files, the desktop entry's %U) name
// playlists; --guide FILE-or-URL (repeatable) names programme guides.
// Returns the exit code when the program ends here: 0 after --help or --version, 1 when the
// catalog folder has faults (printed one a line as "file:line: message"), 2 for a bad option.
std::optional<int> HandleCommandLine(int& argc, char** argv, const StartEnvironment& environment,
                                     std::ostream& out, std::ostream& err, UserSources* sources = nullptr);
