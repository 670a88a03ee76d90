// make_large_playlist OUT CHANNELS GROUPS: writes an M3U of CHANNELS entries in the shape of the
// community lists (tvg attributes, a logo, a group, an #EXTVLCOPT on every tenth), channel i in
// group i % GROUPS, so that the groups first appear in their order and then interleave. Used by
// the playlist suite and the playlist benchmark; the file is made in the build, never kept.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s OUT CHANNELS GROUPS\n", argv[0]);
    return 2;
  }
  const long channels = std::atol(argv[2]);
  const long groups = std::atol(argv[3]);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out || channels < 1 || groups < 1) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  std::fprintf(out, "#EXTM3U url-tvg=\"http://127.0.0.1:8000/guide.xml.gz\"\n");
  for (long i = 0; i < channels; ++i) {
    std::fprintf(
        out,
        "#EXTINF:-1 tvg-id=\"channel%ld.example\" tvg-name=\"Channel %ld\" "
        "tvg-logo=\"https://logos.example.net/%ld.png\" group-title=\"Group %04ld\",Channel %ld HD\n",
        i, i, i, i % groups, i);
    if (i % 10 == 0) std::fprintf(out, "#EXTVLCOPT:http-user-agent=Mozilla/5.0\n");
    std::fprintf(out, "http://127.0.0.1:8000/live/%ld/index.m3u8\n", i);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
