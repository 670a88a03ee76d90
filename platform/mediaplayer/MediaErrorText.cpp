/*
 * Turns what libmpv logged during a failed open into one sentence for the user. An HTTP status in
 * the log decides first, then the table of known causes, and only then the library's own error
 * text, which is quoted when nothing more precise was found.
 */
#include "platform/mediaplayer/MediaErrorText.h"

#include <QRegularExpression>
#include <vector>

namespace {

const char kNotMedia[] = "The address does not hold a media stream that can be played.";
const char kNoAnswer[] = "The server did not answer in time.";

struct KnownCause {
  QRegularExpression pattern;  // searched in each log line
  QString description;
};

// In order of precedence: a transport failure is named rather than the failed format probe that
// the library logs after it.
const std::vector<KnownCause>& KnownCauses() {
  // Built on the first call and kept, so the patterns are not set up again for each failure.
  static const std::vector<KnownCause> causes = [] {
    const std::pair<const char*, const char*> table[] = {
        {"Connection refused", "Cannot connect to the server: it refused the connection."},
        {"Failed to resolve hostname|Name or service not known|name resolution",
         "Cannot find the server: its name is unknown."},
        {"Network is unreachable|No route to host", "Cannot reach the server: the network is unreachable."},
        {"timed out|timeout", kNoAnswer},
        {"Connection reset|Broken pipe", "The server closed the connection."},
        {"Failed to recognize file format|Invalid data found", kNotMedia},
    };
    std::vector<KnownCause> built;
    for (const auto& [pattern, description] : table) {
      built.push_back(
          {QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption),
           QString::fromLatin1(description)});
    }
    return built;
  }();
  return causes;
}

QString DescribeHttpStatus(int code, const QString& reason) {
  // With code 404 and reason "Not Found" this is "404 Not Found"; without a reason it is the bare
  // number, with no trailing space.
  const QString status =
      reason.isEmpty() ? QString::number(code) : QStringLiteral("%1 %2").arg(code).arg(reason);
  if (code == 404 || code == 410)
    return QStringLiteral("Media not found at this address (HTTP %1).").arg(status);
  if (code == 401 || code == 403)
    return QStringLiteral("The server does not allow access to this media (HTTP %1).").arg(status);
  return QStringLiteral("The server could not deliver the media (HTTP %1).").arg(status);
}

}  // namespace

QString DescribeOpenFailure(const QStringList& log_lines, const QString& library_error) {
  // Captures the three-digit status and the rest of its line: "HTTP error 503 Service Unavailable"
  // gives 503 and, once trimmed, "Service Unavailable".
  static const QRegularExpression http_error(QStringLiteral("HTTP error (\\d{3})([^\\r\\n]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
  for (const QString& line : log_lines) {
    const QRegularExpressionMatch match = http_error.match(line);
    if (match.hasMatch()) return DescribeHttpStatus(match.captured(1).toInt(), match.captured(2).trimmed());
  }
  // The causes form the outer loop so that table order outranks log order: if "Invalid data found"
  // is logged before "Connection refused", the refused connection is still the one reported.
  for (const KnownCause& cause : KnownCauses()) {
    for (const QString& line : log_lines) {
      if (cause.pattern.match(line).hasMatch()) return cause.description;
    }
  }
  if (library_error.contains(QStringLiteral("unrecognized file format"), Qt::CaseInsensitive))
    return QString::fromLatin1(kNotMedia);
  // The engine passes an empty text when a live stream simply ends, as there is no error code to
  // describe then.
  if (library_error.isEmpty()) return QStringLiteral("Cannot play the media at this address.");
  return QStringLiteral("Cannot play the media at this address (%1).").arg(library_error);
}

QString DescribeUnansweredOpen() { return QString::fromLatin1(kNoAnswer); }

// The engine passes its stall limit here, so the text names the configured wait and not a measured
// time.
QString DescribeStalledStream(int seconds) {
  return QStringLiteral("The stream stopped sending data for %1 seconds.").arg(seconds);
}
