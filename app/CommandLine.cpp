#include "app/CommandLine.h"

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

constexpr const char* kHelp =
    "Usage: AirwaveConsole [--catalogs DIR] [--directory URL]\n"
    "Plays internet radio stations, TV channels and movie trailers.\n"
    "\n"
    "  --catalogs DIR  plays the stations, channels and trailers of the catalog sources in DIR\n"
    "                  (the format of the project's catalogs/ folder) instead of the built-in ones;\n"
    "                  the environment variable AWC_CATALOGS=DIR does the same\n"
    "  --directory URL searches the station directory at URL (a radio-browser server) instead of\n"
    "                  the directory's own; the environment variable AWC_DIRECTORY=URL does the same\n"
    "  --help          shows this text\n"
    "  --version       shows the version\n"
    "Qt's own options (-platform, -display, -style, ...) are passed on to Qt.\n";

struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> catalogs;
  std::optional<std::string> directory;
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
    value = std::string(arg.substr(name.size() + 1));
  } else {
    return false;
  }
  if (!value || value->empty()) error = std::string(name) + " needs a " + what;
  return true;
}

// Takes the program's options out of argv; what is left is Qt's.
Options TakeOptions(int& argc, char** argv) {
  Options options;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (TakeValue(kCatalogsOption, "folder", argc, argv, i, options.catalogs, options.error) ||
               TakeValue(kDirectoryOption, "URL", argc, argv, i, options.directory, options.error)) {
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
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

std::optional<int> HandleCommandLine(int& argc, char** argv, const char* catalogs_from_environment,
                                     std::ostream& out, std::ostream& err,
                                     std::optional<std::string>* directory) {
  Options options = TakeOptions(argc, argv);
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
  if (!options.catalogs && catalogs_from_environment && *catalogs_from_environment) {
    options.catalogs = catalogs_from_environment;
  }
  if (options.catalogs && !RegisterCatalogFolder(*options.catalogs, err)) {
    err << "AirwaveConsole: the catalogs in " << *options.catalogs << " have faults\n";
    return 1;
  }
  if (directory) *directory = options.directory;
  return std::nullopt;
}
