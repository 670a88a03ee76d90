/*
 * Splits the command line into the program's own options and what stays in argv for Qt, then acts
 * on the result. TakeOptions makes one pass that fills an Options value and closes the gaps in
 * argv. HandleCommandLine then looks at errors, help, version and the catalog folder in that
 * order, and the first that ends the program decides the exit code. The caller's sources are
 * written only when the program goes on, so an early return leaves them untouched.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "awc_build_config.h"
#include "catalog/CatalogGeneration.h"
#include "data/initUnit.h"
#include "platform/resources/PlatformResources.h"

namespace {

constexpr std::string_view kCatalogsOption = "--catalogs";
constexpr std::string_view kDirectoryOption = "--directory";
constexpr std::string_view kPlaylistOption = "--playlist";
constexpr std::string_view kGuideOption = "--guide";

constexpr const char* kHelp =
    "Usage: AirwaveConsole [--catalogs DIR] [--directory URL] [--playlist FILE-or-URL]...\n"
    "                      [--guide FILE-or-URL]... [-- PLAYLIST...]\n"
    "Plays internet radio stations, TV channels and movie trailers.\n"
    "\n"
    "  --catalogs DIR  plays the stations, channels and trailers of the catalog sources in DIR\n"
    "                  (the format of the project's catalogs/ folder) instead of the built-in ones;\n"
    "                  the environment variable AWC_CATALOGS=DIR does the same\n"
    "  --directory URL searches the station directory at URL (a radio-browser server) instead of\n"
    "                  the directory's own; the environment variable AWC_DIRECTORY=URL does the same\n"
    "  --playlist FILE-or-URL\n"
    "                  opens an M3U or PLS playlist beside the catalogs (repeatable); the\n"
    "                  environment variable AWC_PLAYLISTS names more, separated by ';', and every\n"
    "                  argument after -- is one as well\n"
    "  --guide FILE-or-URL\n"
    "                  reads the TV programme guide (XMLTV, plain or gzip) besides those the\n"
    "                  playlists name (repeatable)\n"
    "  --help          shows this text\n"
    "  --version       shows the version\n"
    "Qt's own options (-platform, -display, -style, ...) are passed on to Qt.\n";

// What the pass over argv found. A later bad option overwrites error, so it holds the last
// message; empty means the program may go on.
struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> catalogs;
  UserSources sources;
  std::string error;
};

// Takes "name VALUE" or "name=VALUE" at argv[i] into value, moving i past what it took; false when
// argv[i] is another option. An empty or missing value sets error to "name needs a what".
bool TakeValue(std::string_view name, const char* what, int argc, char** argv, int& i,
               std::optional<std::string>& value, std::string& error) {
  const std::string_view arg = argv[i];
  if (arg == name) {
    if (i + 1 < argc) value = argv[++i];
  } else if (arg.starts_with(std::string(name) + "=")) {
    // Cuts at the equals sign right after the name only, so "--guide=a=b" gives "a=b".
    value = std::string(arg.substr(name.size() + 1));
  } else {
    return false;
  }
  // "--catalogs=" fails here with its empty string. The result is true even then, because the
  // argument was recognised and must not be left for Qt.
  if (!value || value->empty()) error = std::string(name) + " needs a " + what;
  return true;
}

// As TakeValue, appending the value to values.
bool TakeRepeatedValue(std::string_view name, const char* what, int argc, char** argv, int& i,
                       std::vector<std::string>& values, std::string& error) {
  // A fresh optional for each occurrence, so that a value from an earlier one cannot hide a
  // missing value here.
  std::optional<std::string> value;
  if (!TakeValue(name, what, argc, argv, i, value, error)) return false;
  if (value && !value->empty()) values.push_back(std::move(*value));
  return true;
}

// The non-empty parts of a list separated by ';'.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> parts;
  while (!list.empty()) {
    // For "a;;b" end is 1, then 0 (the empty part is skipped), then 1, as the missing last
    // separator is clamped to the size; the parts are "a" and "b".
    const std::size_t end = std::min(list.find(';'), list.size());
    if (end > 0) parts.emplace_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return parts;
}

// Takes the program's options out of argv; what is left is Qt's. Arguments after "--" are
// playlists, kept apart in after_separator so that they follow the environment's.
Options TakeOptions(int& argc, char** argv, std::vector<std::string>& after_separator) {
  Options options;
  UserSources& sources = options.sources;
  // Starts at 1 to keep the program's name. It never passes i, so moving arguments down overwrites
  // none that is still unread.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") {
      after_separator.assign(argv + i + 1, argv + argc);
      break;
    }
    // The Take calls in this chain do their work inside the condition, hence the empty body; the
    // first that recognises the argument ends the chain, so i moves for one option only.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (TakeValue(kCatalogsOption, "folder", argc, argv, i, options.catalogs, options.error) ||
               TakeValue(kDirectoryOption, "URL", argc, argv, i, sources.directory, options.error) ||
               TakeRepeatedValue(kPlaylistOption, "file or URL", argc, argv, i, sources.playlists,
                                 options.error) ||
               TakeRepeatedValue(kGuideOption, "file or URL", argc, argv, i, sources.guides, options.error)) {
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  // The new argc is at most the old one, so this slot exists; argv must end in a null pointer.
  argv[argc] = nullptr;
  return options;
}

// Generates and checks the resources of the sources in dir and registers them over the built-in
// ones; on a fault registers nothing.
bool RegisterCatalogFolder(const std::string& dir, std::ostream& err) {
  const auto resources = awc::catalog::GenerateCheckedResources(dir, awc::build::kKeyPhrase, err);
  if (!resources) return false;
  for (const auto& resource : *resources) platform::RegisterResource(resource.name, resource.bytes);
  return true;
}

}  // namespace

std::optional<int> HandleCommandLine(int& argc, char** argv, const StartEnvironment& environment,
                                     std::ostream& out, std::ostream& err, UserSources* sources) {
  std::vector<std::string> after_separator;
  Options options = TakeOptions(argc, argv, after_separator);
  // Tested before --help, so a bad option beside it still returns 2, with the usage text on err
  // instead of out.
  if (!options.error.empty()) {
    err << "AirwaveConsole: " << options.error << "\n" << kHelp;
    return 2;
  }
  if (options.help) {
    out << kHelp;
    return 0;
  }
  if (options.version) {
    out << "AirwaveConsole " << Settings().GetValue("ver") << "\n";
    return 0;
  }
  // An environment value that is set but empty counts as not set.
  if (!options.catalogs && environment.catalogs && *environment.catalogs) options.catalogs = environment.catalogs;
  if (options.catalogs && !RegisterCatalogFolder(*options.catalogs, err)) {
    err << "AirwaveConsole: the catalogs in " << *options.catalogs << " have faults\n";
    return 1;
  }
  if (sources) {
    *sources = std::move(options.sources);
    // With "--playlist a", the environment's "b;c" and "-- d", the order becomes a, b, c, d.
    if (environment.playlists) {
      for (std::string& playlist : SplitList(environment.playlists)) sources->playlists.push_back(std::move(playlist));
    }
    sources->playlists.insert(sources->playlists.end(), after_separator.begin(), after_separator.end());
  }
  return std::nullopt;
}
