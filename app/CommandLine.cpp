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

constexpr const char* kHelp =
    "Usage: AirwaveConsole [--catalogs DIR]\n"
    "Plays internet radio stations, TV channels and movie trailers.\n"
    "\n"
    "  --catalogs DIR  plays the stations, channels and trailers of the catalog sources in DIR\n"
    "                  (the format of the project's catalogs/ folder) instead of the built-in ones;\n"
    "                  the environment variable AWC_CATALOGS=DIR does the same\n"
    "  --help          shows this text\n"
    "  --version       shows the version\n"
    "Qt's own options (-platform, -display, -style, ...) are passed on to Qt.\n";

struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> catalogs;
  std::string error;
};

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
    } else if (arg == kCatalogsOption) {
      if (i + 1 == argc || std::string_view(argv[i + 1]).empty()) {
        options.error = "--catalogs needs a folder";
      } else {
        options.catalogs = argv[++i];
      }
    } else if (arg.starts_with(std::string(kCatalogsOption) + "=")) {
      options.catalogs = std::string(arg.substr(kCatalogsOption.size() + 1));
      if (options.catalogs->empty()) options.error = "--catalogs needs a folder";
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
                                     std::ostream& out, std::ostream& err) {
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
  return std::nullopt;
}
