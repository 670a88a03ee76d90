// awc_guide_generator OUTPUT PROGRAMMES CHANNELS START SLOT_MINUTES DESCRIPTION_BYTES
// Writes an XMLTV guide of PROGRAMMES programmes spread evenly over CHANNELS channels, channel after
// channel as grabbers write them: channel c is "ch<c>.example", named "Channel <c>"; its programme
// i runs from START (seconds since 1970, UTC) + i slots for one slot, titled
// "Programme <i> of Channel <c> & Friends", with a description of DESCRIPTION_BYTES bytes (none for
// 0). OUTPUT ending in .gz is written gzipped. For the large guides of the guide's suite and
// benchmark, made when they are built or run and never kept in the repository.
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::string XmltvTime(std::int64_t unix_seconds) {
  const std::time_t time = static_cast<std::time_t>(unix_seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S +0000", &utc);
  return text;
}

// Words with an entity among them, as descriptions have, cut to bytes.
std::string Description(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "Words &amp; more words about what happens in this programme. ";
  text.resize(bytes);
  while (!text.empty() && text.back() != ' ') text.pop_back();  // no entity cut in half
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s OUTPUT PROGRAMMES CHANNELS START SLOT_MINUTES DESCRIPTION_BYTES\n",
                 argv[0]);
    return 2;
  }
  const std::string output = argv[1];
  const long programmes = std::atol(argv[2]);
  const long channels = std::atol(argv[3]);
  const std::int64_t start = std::atoll(argv[4]);
  const std::int64_t slot = std::atoll(argv[5]) * 60;
  const std::string description = Description(std::strtoul(argv[6], nullptr, 10));
  if (programmes <= 0 || channels <= 0 || slot <= 0) return 2;

  const bool gzip = output.ends_with(".gz");
  // Level 1: the build should not wait for the compression.
  gzFile file = gzopen(output.c_str(), gzip ? "wb1" : "wbT");
  if (!file) {
    std::perror(output.c_str());
    return 1;
  }
  gzbuffer(file, 1 << 20);
  const auto write = [&](const std::string& text) {
    gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
  };
  write(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
      "<tv generator-info-name=\"awc_guide_generator\">\n");
  for (long c = 0; c < channels; ++c) {
    write("  <channel id=\"ch" + std::to_string(c) + ".example\">\n    <display-name lang=\"en\">Channel " +
          std::to_string(c) + "</display-name>\n  </channel>\n");
  }
  const long per_channel = programmes / channels;
  for (long c = 0; c < channels; ++c) {
    const long count = per_channel + (c < programmes % channels ? 1 : 0);
    for (long i = 0; i < count; ++i) {
      const std::int64_t begins = start + i * slot;
      std::string programme = "  <programme start=\"" + XmltvTime(begins) + "\" stop=\"" +
                              XmltvTime(begins + slot) + "\" channel=\"ch" + std::to_string(c) +
                              ".example\">\n    <title lang=\"en\">Programme " + std::to_string(i) +
                              " of Channel " + std::to_string(c) + " &amp; Friends</title>\n";
      if (!description.empty()) programme += "    <desc lang=\"en\">" + description + "</desc>\n";
      write(programme + "  </programme>\n");
    }
  }
  write("</tv>\n");
  if (gzclose(file) != Z_OK) {
    std::fprintf(stderr, "%s: cannot write\n", output.c_str());
    return 1;
  }
  return 0;
}
