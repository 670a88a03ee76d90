// The program's own command-line options, handled before the windows exist so that --help,
// --version and a faulty catalog folder answer on the terminal without needing a display.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

// The environment variable that names a catalog folder when --catalogs is not given.
inline constexpr const char* kCatalogsVariable = "AWC_CATALOGS";

// Handles --help, --version and --catalogs DIR (also --catalogs=DIR, or the folder named by
// catalogs_from_environment, which may be null; the option wins). A catalog folder holds sources in
// the format of catalogs/; its resources replace the built-in ones in the resource registry.
// Removes the options it handled from argv, leaving the rest (Qt's own options) in their order.
// --directory URL (also --directory=URL) gives the station directory's address, stored in
// *directory when directory is not null.
// Returns the exit code when the program ends here: 0 after --help or --version, 1 when the
// catalog folder has faults (printed one a line as "file:line: message"), 2 for a bad option.
std::optional<int> HandleCommandLine(int& argc, char** argv, const char* catalogs_from_environment,
                                     std::ostream& out, std::ostream& err,
                                     std::optional<std::string>* directory = nullptr);
