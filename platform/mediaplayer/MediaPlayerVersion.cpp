/*
 * Builds the four-part version text from the packed client API number.
 */
#include "platform/mediaplayer/MediaPlayerVersion.h"

namespace {

constexpr unsigned long kRenderApiVersion = (1UL << 16) | 101UL;

}  // namespace

QString MediaPlayerVersionInfo(bool core_started, unsigned long client_api_version) {
  if (!core_started) return QStringLiteral("0.0.0.0");
  const int major = client_api_version >= kRenderApiVersion ? 9 : 8;
  return QStringLiteral("%1.%2.%3.0")
      .arg(major)
      .arg(client_api_version >> 16)
      .arg(client_api_version & 0xFFFFUL);
}
