/*
 * Resolves through libcurl's URL handle: setting a second address on a handle that already holds
 * one resolves it against the first, so base must go in before ref.
 */
#include "platform/http/ResolveUrl.h"

#include <curl/curl.h>

namespace platform {

std::string ResolveUrl(const std::string& base, const std::string& ref) {
  CURLU* url = curl_url();
  std::string resolved;
  char* text = nullptr;
  if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, ref.c_str(), 0) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) {
    resolved = text;
  }
  curl_free(text);
  curl_url_cleanup(url);
  return resolved;
}

}  // namespace platform
