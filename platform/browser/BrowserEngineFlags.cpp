#include "platform/browser/BrowserEngineFlags.h"

#include <QList>

namespace platform {
namespace {

constexpr char kDisableFeatures[] = "--disable-features=";
constexpr char kMediaSessionFeatures[] = "HardwareMediaKeyHandling,MediaSessionService";

}  // namespace

QByteArray WithoutMediaSession(const QByteArray& flags) {
  // Chromium reads only the last of repeated switches: the user's list is extended in place.
  QList<QByteArray> switches = flags.split(' ');
  switches.removeAll(QByteArray());
  for (auto it = switches.rbegin(); it != switches.rend(); ++it) {
    if (it->startsWith(kDisableFeatures)) {
      if (it->size() > qsizetype(sizeof kDisableFeatures - 1)) *it += ',';
      *it += kMediaSessionFeatures;
      return switches.join(' ');
    }
  }
  switches.append(QByteArray(kDisableFeatures) + kMediaSessionFeatures);
  return switches.join(' ');
}

}  // namespace platform
