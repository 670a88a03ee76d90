// The program's own options: what each prints and returns, what it leaves for Qt, and a catalog
// folder that replaces the built-in catalogs only when it has no fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "awc_build_config.h"
#include "catalog/CatalogResources.h"
#include "platform/resources/BuiltinResources.h"
#include "platform/resources/PlatformResources.h"

namespace {

// Runs HandleCommandLine on argument lists built in memory and checks its exit code, its two
// outputs, the arguments it leaves and the sources it collects. The effect of a catalog folder is
// judged by reading the registered resources again after the call, so a replacement shows as other
// station names. Those resources belong to the whole process: the fixture registers them when
// there are none, notes the station names before each test and drops overrides after it. A test
// that loops over cases must therefore either expect no change or clean up between them.
const std::string kOwnCatalogs = std::string(AWC_FIXTURES_DIR) + "/app/own-catalogs";
const std::string kBrokenCatalogs = std::string(AWC_FIXTURES_DIR) + "/tools/broken-sources";

struct Outcome {
  // Holds no value when the program is to go on, as with Qt's options or good sources; otherwise
  // the code to end with.
  std::optional<int> exitCode;
  std::vector<std::string> left;  // argv after the call, without the program name
  std::string out, err;
  UserSources sources;
};

Outcome RunCommandLine(std::vector<std::string> args, const char* catalogs = nullptr,
                       const char* playlists = nullptr) {
  // args is a copy of its own, because argv will point into its strings and the name has to come
  // first, as in main.
  args.insert(args.begin(), "AirwaveConsole");
  std::vector<char*> argv;
  // From here on args must not grow or shrink, or these pointers would dangle.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  std::ostringstream out, err;
  Outcome run;
  run.exitCode = HandleCommandLine(argc, argv.data(), {.catalogs = catalogs, .playlists = playlists}, out, err,
                                  &run.sources);
  // The closing null has to move along when options are taken out. For "-display :5 --catalogs"
  // argc goes from 4 to 3, and argv[3] must then be null.
  EXPECT_EQ(argv[static_cast<std::size_t>(argc)], nullptr);
  for (int i = 1; i < argc; ++i) run.left.emplace_back(argv[static_cast<std::size_t>(i)]);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::vector<std::string> RadioStationNames() {
  // Reads whatever is registered at this moment, so the same call gives the built-in names or
  // those of an override.
  const auto read = awc::catalog::ReadResources(platform::LoadRCData, awc::build::kKeyPhrase);
  EXPECT_TRUE(read.faults.empty());
  std::vector<std::string> names;
  for (const auto& station : read.catalog.radio_stations) names.push_back(station.station);
  return names;
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered resources outlive a test, so only a process that has none yet registers them.
    if (platform::ResourceNames().empty()) platform::RegisterBuiltinResources();
    builtinStations_ = RadioStationNames();
    // The own-catalogs folder yields two stations, so a built-in list of more than two cannot be
    // mistaken for it.
    ASSERT_GT(builtinStations_.size(), 2u);
  }
  // An override registers copies over the embedded bytes; removing them restores the built-in ones.
  void TearDown() override {
    for (const char* name : awc::catalog::kCatalogResources) platform::UnregisterResource(name);
  }
  std::vector<std::string> builtinStations_;
};

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::optional<int> exitCode;
  // Parts the outputs must contain, not the whole texts.
  std::string outHas, errHas;
  std::vector<std::string> left;
};

TEST_F(CommandLine, EachOptionAnswersAndLeavesQtItsOwn) {
  const std::vector<OptionCase> cases = {
      {"help", {"--help"}, 0, "--catalogs DIR", "", {}},
      {"short help", {"-h"}, 0, "AWC_CATALOGS=DIR", "", {}},
      {"version", {"--version"}, 0, "AirwaveConsole 1.102\n", "", {}},
      {"Qt's options pass",
       {"-platform", "offscreen", "-style", "fusion"},
       std::nullopt,
       "",
       "",
       {"-platform", "offscreen", "-style", "fusion"}},
      {"no options", {}, std::nullopt, "", "", {}},
      {"folder missing",
       {"-display", ":5", "--catalogs"},
       2,
       "",
       "--catalogs needs a folder",
       {"-display", ":5"}},
      {"folder empty", {"--catalogs="}, 2, "", "--catalogs needs a folder", {}},
      {"playlist missing", {"--playlist"}, 2, "", "--playlist needs a file or URL", {}},
      {"guide empty", {"--guide="}, 2, "", "--guide needs a file or URL", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunCommandLine(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // An empty outHas is found at position 0 of any text, so such a case checks nothing about the
    // output.
    EXPECT_NE(run.out.find(c.outHas), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
    // The search above passes for an empty errHas too, so silence has to be asked for separately.
    if (c.errHas.empty()) {
      EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(run.left, c.left);
    EXPECT_EQ(RadioStationNames(), builtinStations_);
  }
}

TEST_F(CommandLine, PlaylistsComeFromTheOptionsThenTheEnvironmentThenAfterTheSeparator) {
  const Outcome run = RunCommandLine({"--playlist", "a.m3u", "-style", "fusion", "--guide=g.xml.gz",
                                      "--playlist=http://x.example/b.m3u", "--directory", "http://d.example",
                                      "--", "file:///home/u/c%20d.pls", "-e.m3u"},
                                     nullptr, ";env one.m3u;;http://y.example/e.m3u8;");
  EXPECT_EQ(run.exitCode, std::nullopt);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.left, (std::vector<std::string>{"-style", "fusion"}));
  // The options come first in their order, then the environment's value split at semicolons with
  // its empty pieces dropped and its space kept, then what follows "--". There even "-e.m3u" is a
  // source, and the "--" itself is not left for Qt.
  EXPECT_EQ(run.sources.playlists,
            (std::vector<std::string>{"a.m3u", "http://x.example/b.m3u", "env one.m3u", "http://y.example/e.m3u8",
                                      "file:///home/u/c%20d.pls", "-e.m3u"}));
  EXPECT_EQ(run.sources.guides, std::vector<std::string>{"g.xml.gz"});
  EXPECT_EQ(run.sources.directory, "http://d.example");
}

TEST_F(CommandLine, CatalogFolderReplacesTheBuiltInCatalogs) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* environment;
  };
  // In the last case the environment names a folder with faults, which would give exit code 1 if
  // it were read.
  const std::vector<Case> cases = {
      {"option", {"--catalogs", kOwnCatalogs, "-style", "fusion"}, nullptr},
      {"option with =", {"--catalogs=" + kOwnCatalogs, "-style", "fusion"}, nullptr},
      {"environment", {"-style", "fusion"}, kOwnCatalogs.c_str()},
      {"option wins", {"-style", "fusion", "--catalogs", kOwnCatalogs}, kBrokenCatalogs.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = RunCommandLine(c.args, c.environment);
    EXPECT_EQ(run.exitCode, std::nullopt);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.left, (std::vector<std::string>{"-style", "fusion"}));
    EXPECT_EQ(RadioStationNames(), (std::vector<std::string>{"Own Station One", "Own Station Two"}));
    // Drops this case's override. Without it the next case would find the own stations already
    // there and pass even if its folder were ignored.
    TearDown();
  }
}

TEST_F(CommandLine, FaultyCatalogFolderEndsWithItsFaultLinesAndChangesNothing) {
  // Null stands for the round that names the folder by option. The cast gives both list elements
  // one type, which the braced list needs.
  for (const char* environment : {static_cast<const char*>(nullptr), kBrokenCatalogs.c_str()}) {
    const Outcome run =
        environment ? RunCommandLine({}, environment) : RunCommandLine({"--catalogs", kBrokenCatalogs});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("radio.tsv:5: required field \"url\" is empty\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the catalogs in " + kBrokenCatalogs + " have faults"), std::string::npos);
    EXPECT_EQ(RadioStationNames(), builtinStations_);
  }
  const Outcome missing = RunCommandLine({"--catalogs", kOwnCatalogs + "/absent"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("radio.tsv:0: cannot read the file\n"), std::string::npos) << missing.err;
}

TEST_F(CommandLine, EmptyEnvironmentValueMeansTheBuiltInCatalogs) {
  // The value is set but empty, unlike the null that the other calls pass for an unset one.
  const Outcome run = RunCommandLine({}, "");
  EXPECT_EQ(run.exitCode, std::nullopt);
  EXPECT_EQ(RadioStationNames(), builtinStations_);
}

}  // namespace
