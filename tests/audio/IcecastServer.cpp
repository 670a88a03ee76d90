/*
 * Reaches an Icecast server through the files in its folder: the port file completes the loopback
 * URL and the password file the admin login. SetTitle goes through AdminRequest, which builds its
 * address with MountUrl. OwnIcecast starts, restarts and stops a server by running the script on
 * its own folder, whose path callers pass on as dir.
 */
#include "tests/audio/IcecastServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

// Reads up to the first white space, so a trailing newline never gets into a URL or login; a file
// that can't be opened gives an empty string.
std::string ReadServerFile(const char* name, const std::string& dir) {
  std::ifstream in(dir + "/" + name);
  std::string value;
  in >> value;
  return value;
}

std::string MountUrl(const std::string& mount, const std::string& dir) {
  return "http://127.0.0.1:" + ReadServerFile("port", dir) + mount;
}

std::string AdminRequest(const std::string& path_and_query, const std::string& dir) {
  CURL* curl = curl_easy_init();
  const std::string url = MountUrl(path_and_query, dir);
  const std::string credentials = "admin:" + ReadServerFile("password", dir);
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERPWD, credentials.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // The unary plus turns the lambda into a plain function pointer, which the variadic
  // curl_easy_setopt needs. Returning less than size * count would make libcurl abort the
  // transfer.
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
      });
  const CURLcode result = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  EXPECT_EQ(result, CURLE_OK) << url;
  EXPECT_EQ(status, 200) << url;
  return body;
}

void SetTitle(const std::string& mount, const std::string& title, const std::string& dir) {
  CURL* curl = curl_easy_init();
  // Escaped so that a space or & in the title stays within the song parameter.
  char* song = curl_easy_escape(curl, title.c_str(), static_cast<int>(title.size()));
  AdminRequest("/admin/metadata?mount=" + mount + "&mode=updinfo&song=" + song, dir);
  curl_free(song);
  curl_easy_cleanup(curl);
}

// dir_ is declared before started_ and so is set by the time Run reads it.
OwnIcecast::OwnIcecast(const std::string& suffix)
    : dir_(std::string(AWC_ICECAST_DIR) + suffix), started_(Run("start")) {}

OwnIcecast::~OwnIcecast() { Run("stop"); }

bool OwnIcecast::Restart() { return Run("restart"); }

bool OwnIcecast::Run(const std::string& action) {
  return std::system((std::string(AWC_ICECAST_SCRIPT) + " " + action + " " + dir_).c_str()) == 0;
}
