// The tests' double of the station directory (RadioBrowserDouble) as a program of its own, for the
// walks through the real program, which must see the directory come and go between two runs:
//   app_directory_double URL_FILE UUID NAME URL URL_RESOLVED TAGS [UUID NAME URL URL_RESOLVED TAGS]...
// It lists the stations given, writes its address to URL_FILE once it answers, runs until SIGTERM
// or SIGINT, and on its way out prints one line "clicks UUID N" for each station.
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/stations/RadioBrowserDouble.h"

namespace {
constexpr int kFieldsPerStation = 5;
}

int main(int argc, char** argv) {
  if (argc < 2 + kFieldsPerStation || (argc - 2) % kFieldsPerStation != 0) {
    std::cerr << "usage: app_directory_double URL_FILE UUID NAME URL URL_RESOLVED TAGS [...]\n";
    return 2;
  }
  // Blocked before the server's threads start, so that they inherit it and only sigwait takes them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  std::vector<awc_test::DoubleStation> stations;
  for (int i = 2; i < argc; i += kFieldsPerStation) {
    stations.push_back({argv[i], argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4], 0, 1});
  }
  awc_test::RadioBrowserDouble directory;
  directory.SetStations(stations);

  // Written under another name and renamed, so that a reader never sees half an address.
  const std::string url_file = argv[1];
  const std::string partial = url_file + ".partial";
  {
    std::ofstream out(partial);
    out << directory.Url() << '\n';
    if (!out.flush()) {
      std::cerr << "app_directory_double: cannot write " << partial << '\n';
      return 1;
    }
  }
  if (std::rename(partial.c_str(), url_file.c_str()) != 0) {
    std::cerr << "app_directory_double: cannot rename " << partial << '\n';
    return 1;
  }

  int signal = 0;
  sigwait(&stop, &signal);
  for (const awc_test::DoubleStation& station : stations) {
    std::cout << "clicks " << station.uuid << ' ' << directory.Clicks(station.uuid) << '\n';
  }
  return 0;
}
