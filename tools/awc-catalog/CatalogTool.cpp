/*
 * Carries out the awc-catalog commands: converting, showing and listing resources, checking a
 * catalog and probing its addresses. RunCatalogTool picks a Run function by the first argument and
 * returns its exit code. The Run functions take input from a file, standard input or the built-in
 * resources, and report bad usage or input by throwing UsageError, which RunCatalogTool turns into
 * a message and exit code 2. For check and probe, ReadCatalog first brings sources, resource files
 * and built-in resources into one CatalogRead.
 */
#include "tools/awc-catalog/CatalogTool.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "awc_build_config.h"
#include "catalog/CatalogCheck.h"
#include "catalog/CatalogResources.h"
#include "catalog/CatalogSources.h"
#include "core/TVArrUnit3.h"
#include "data/TVDataUnit.h"
#include "data/TVPackUnit.h"
#include "platform/resources/PlatformResources.h"
#include "tools/awc-catalog/CatalogDump.h"
#include "tools/awc-catalog/CatalogProbe.h"

namespace awc::catalog {
namespace {

constexpr const char* kUsage =
    "usage: awc-catalog COMMAND ...\n"
    "  pack [FILE]                 block text to the packed form (scrambled, then zlib-compressed)\n"
    "  unpack [FILE]               the packed form back to block text\n"
    "  dump [FILE]                 a catalog, packed or plain, as an indented tree\n"
    "  unpack --builtin NAME       one of the program's built-in resources as block text\n"
    "  dump --builtin NAME         one of the program's built-in resources as an indented tree\n"
    "  list --builtin              the names of the built-in resources\n"
    "  check CATALOG               every fault of a catalog, with its line\n"
    "  probe CATALOG [OPTIONS]     checks every stream and file address for real\n"
    "CATALOG is --sources DIR (the catalog sources), --resources DIR (built resource files) or\n"
    "--builtin. FILE defaults to standard input; output goes to standard output.\n"
    "probe OPTIONS: --only radio|tv|trailer, --timeout MS (10000), --connect-timeout MS (5000),\n"
    "  --jobs N (16 at once), --per-host N (2 per host)\n";

// A bad command line or bad input: the message goes to the error stream, the exit code is 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shared by packing, unpacking and reading resources, because text scrambled with one key only
// comes back with the same one.
const std::string kKey = awc::build::kKeyPhrase;

// Reads through the stream buffer, so white space and binary bytes are kept as they are.
std::string ReadAll(std::istream& in) { return {std::istreambuf_iterator<char>(in), {}}; }

std::string ReadFileBytes(const std::string& path) {
  // Binary mode, since newline translation on Windows would damage a packed file.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError("cannot read " + path);
  return ReadAll(file);
}

// The input of pack, unpack and dump: the one FILE argument, else standard input.
std::string ReadInput(const std::vector<std::string>& args, std::istream& in) {
  // args[0] is the command itself, so two arguments mean one FILE.
  if (args.size() > 2) throw UsageError("too many arguments");
  return args.size() == 2 ? ReadFileBytes(args[1]) : ReadAll(in);
}

std::string UnpackOrThrow(const std::string& bytes) {
  try {
    // Any failure to unpack is rethrown as a UsageError, the one type RunCatalogTool catches.
    return TVPack::Unpack(bytes, kKey);
  } catch (const std::exception& error) {
    throw UsageError(std::string("the input is no valid packed catalog: ") + error.what());
  }
}

int RunPack(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  const std::string text = ReadInput(args, in);
  if (text.empty()) throw UsageError("nothing to pack: the input is empty");
  // Packing a second time would give a file that unpacks to packed bytes instead of block text.
  if (TVPack::LooksPacked(text)) throw UsageError("the input is packed already");
  if (text.find('\0') != std::string::npos)
    throw UsageError("the input holds a zero byte, which block text cannot");
  out << TVPack::Pack(text, kKey);
  return 0;
}

bool NamesBuiltin(const std::vector<std::string>& args) { return args.size() >= 2 && args[1] == "--builtin"; }

// The bytes of the built-in resource named by "--builtin NAME" at args[1].
std::string BuiltinBytes(const std::vector<std::string>& args) {
  // Exactly three arguments: the command, --builtin and NAME.
  if (args.size() != 3) throw UsageError(args[0] + " --builtin needs one resource NAME");
  try {
    return platform::LoadRCData(args[2]);
  } catch (const platform::EResourceNotFound& error) {
    throw UsageError(error.what());
  }
}

// A built-in resource is shown as block text whether it is packed or not.
int RunUnpack(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  if (NamesBuiltin(args)) {
    const std::string bytes = BuiltinBytes(args);
    // Plain resources pass through here, whereas the input of a FILE or standard input below must
    // be packed.
    out << (TVPack::LooksPacked(bytes) ? UnpackOrThrow(bytes) : bytes);
    return 0;
  }
  const std::string bytes = ReadInput(args, in);
  if (!TVPack::LooksPacked(bytes))
    throw UsageError("the input is no packed catalog (it does not begin with a zlib header)");
  out << UnpackOrThrow(bytes);
  return 0;
}

int RunDump(const std::vector<std::string>& args, std::istream& in, std::ostream& out) {
  const std::string bytes = NamesBuiltin(args) ? BuiltinBytes(args) : ReadInput(args, in);
  // Unpacks only when the bytes begin like a zlib stream, so the reader gets block text either
  // way.
  const std::string text = TVPack::LooksPacked(bytes) ? UnpackOrThrow(bytes) : bytes;
  out << DumpTree(*TVDataMng().ReadText(text));
  return 0;
}

int RunList(const std::vector<std::string>& args, std::ostream& out) {
  if (args.size() != 2 || args[1] != "--builtin") throw UsageError("list takes --builtin");
  for (const auto& name : platform::ResourceNames()) {
    const std::string bytes = platform::LoadRCData(name);
    // The size is that of the stored bytes, so for a packed resource it is the compressed size.
    out << name << "\t" << (TVPack::LooksPacked(bytes) ? "packed" : "plain") << "\t" << bytes.size()
        << " bytes\n";
  }
  return 0;
}

// The common form of what ReadSources and ReadResources return, so that check and probe need not
// know where the catalog came from.
struct CatalogRead {
  Catalog catalog;
  Faults faults;
};

// The catalog named by "--sources DIR", "--resources DIR" or "--builtin" at args[1]; returns the
// number of arguments it took.
std::size_t ReadCatalog(const std::vector<std::string>& args, CatalogRead& read) {
  // The count returned is the index of the first argument left over: 2 after --builtin, 3 after a
  // form with DIR. RunProbe starts reading its options there.
  if (args.size() < 2) throw UsageError(args[0] + " needs --sources DIR, --resources DIR or --builtin");
  const std::string& form = args[1];
  if (form == "--builtin") {
    auto resources = ReadResources([](const std::string& name) { return platform::LoadRCData(name); }, kKey);
    read = {std::move(resources.catalog), std::move(resources.faults)};
    return 2;
  }
  // Tests the length before args[2] is read, so a missing DIR gives the usage message.
  if (args.size() < 3 || (form != "--sources" && form != "--resources")) {
    throw UsageError(args[0] + " needs --sources DIR, --resources DIR or --builtin");
  }
  const std::string dir = args[2];
  if (form == "--sources") {
    auto sources = ReadSources(dir);
    read = {std::move(sources.catalog), std::move(sources.faults)};
  } else {
    auto resources = ReadResources(LoadFromDirectory(dir), kKey);
    read = {std::move(resources.catalog), std::move(resources.faults)};
  }
  return 3;
}

int RunCheck(const std::vector<std::string>& args, std::ostream& out) {
  CatalogRead read;
  // Anything beyond the catalog form is refused: "check --builtin x" has three arguments of which
  // only two were taken.
  if (ReadCatalog(args, read) != args.size()) throw UsageError("check takes no further arguments");
  // Faults met while reading are joined with those of the check and sorted together, so the report
  // is one list and a fault of either sort makes the exit code 1.
  for (auto& fault : CheckCatalog(read.catalog)) read.faults.push_back(std::move(fault));
  SortFaults(read.faults);
  for (const auto& fault : read.faults) out << FormatFault(fault) << "\n";
  const Catalog& c = read.catalog;
  std::size_t files = 0;
  for (const auto& trailer : c.trailers) files += trailer.files.size();
  out << c.radio_stations.size() << " radio stations in " << c.radio_ids.size() << " id groups, "
      << c.tv_channels.size() << " TV channels, " << c.trailers.size() << " trailers with " << files
      << " files: " << read.faults.size() << (read.faults.size() == 1 ? " fault\n" : " faults\n");
  return read.faults.empty() ? 0 : 1;
}

// Accepts a whole positive int only. "10x" parses as 10 but uses 2 of 3 characters, and 0 or -3
// fails the sign test; text that is no number or overflows makes stoi throw. All of these end in
// the same UsageError.
int ToCount(const std::string& option, const std::string& text) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    if (used == text.size() && value > 0) return value;
  } catch (const std::exception&) {
  }
  throw UsageError(option + " takes a positive number, not \"" + text + "\"");
}

int RunProbe(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CatalogRead read;
  std::size_t i = ReadCatalog(args, read);
  ProbeOptions options;
  std::optional<std::string> only;
  // Options come in pairs of name and value. A repeated option overrides the earlier one, and
  // --only with any other value falls through to the unknown option error.
  for (; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) throw UsageError(args[i] + " needs a value");
    const std::string& option = args[i];
    const std::string& value = args[i + 1];
    if (option == "--only" && (value == "radio" || value == "tv" || value == "trailer")) {
      only = value;
    } else if (option == "--timeout") {
      options.timeout_ms = ToCount(option, value);
    } else if (option == "--connect-timeout") {
      options.connect_timeout_ms = ToCount(option, value);
    } else if (option == "--jobs") {
      options.max_parallel = ToCount(option, value);
    } else if (option == "--per-host") {
      options.max_per_host = ToCount(option, value);
    } else {
      throw UsageError("unknown probe option " + option + " " + value);
    }
  }
  // Reading faults are only reported here; they neither stop the probe nor change its exit code.
  for (const auto& fault : read.faults) err << FormatFault(fault) << "\n";
  std::vector<ProbeTarget> targets;
  for (auto& target : ProbeTargets(read.catalog)) {
    // Compares with the names from AddressKindName, so the values accepted for --only above must
    // match them.
    if (!only || *only == AddressKindName(target.kind)) targets.push_back(std::move(target));
  }
  const auto results = ProbeAddresses(targets, options);
  out << FormatProbeReport(results);
  // Doubtful results count as failures too. With no targets at all, all_of is true and the exit
  // code is 0.
  const bool all_live = std::all_of(results.begin(), results.end(),
                                    [](const ProbeResult& r) { return r.verdict == ProbeVerdict::Live; });
  return all_live ? 0 : 1;
}

}  // namespace

int RunCatalogTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  try {
    // An empty command line gives an empty command, which matches none below and gets its own
    // message before the usage text.
    const std::string command = args.empty() ? "" : args[0];
    if (command == "pack") return RunPack(args, in, out);
    if (command == "unpack") return RunUnpack(args, in, out);
    if (command == "dump") return RunDump(args, in, out);
    if (command == "list") return RunList(args, out);
    if (command == "check") return RunCheck(args, out);
    if (command == "probe") return RunProbe(args, out, err);
    if (command == "--help" || command == "help") {
      out << kUsage;
      return 0;
    }
    err << (command.empty() ? "awc-catalog: no command given\n"
                            : "awc-catalog: unknown command " + command + "\n")
        << kUsage;
  } catch (const UsageError& error) {
    err << "awc-catalog: " << error.what() << "\n";
  }
  // Reached after an unknown or absent command and after a caught UsageError alike.
  return 2;
}

}  // namespace awc::catalog
