/*
 * Checks the sentence DescribeOpenFailure gives the user when media cannot be opened. Each row of
 * one table feeds it log lines and the library's own error text and compares the result with the
 * exact wording expected.
 */
#include <gtest/gtest.h>

#include "platform/mediaplayer/MediaErrorText.h"

namespace {

// One failure: the collected log lines, each led by the name of its module, the library's general
// error text, and the sentence that must come out.
struct FailureCase {
  QStringList log;
  const char* library_error;
  const char* expected;
};

// Log lines as libmpv 0.35 words them for each kind of failure.
TEST(DescribeOpenFailure, NamesTheCauseFromTheLog) {
  // The log's specific cause wins over the general error: the refused connection is named although
  // a later line speaks of the file format. When the log explains nothing, the library's text
  // decides, and an unknown one is quoted in parentheses; an empty one leaves the parentheses out.
  const FailureCase cases[] = {
      {{"ffmpeg: http: HTTP error 404 Not Found", "stream: Failed to open http://127.0.0.1:1/a.mp4."},
       "loading failed",
       "Media not found at this address (HTTP 404 Not Found)."},
      {{"ffmpeg: http: HTTP error 403 Forbidden"},
       "loading failed",
       "The server does not allow access to this media (HTTP 403 Forbidden)."},
      {{"ffmpeg: http: HTTP error 503 Service Unavailable"},
       "loading failed",
       "The server could not deliver the media (HTTP 503 Service Unavailable)."},
      {{"ffmpeg: tcp: Connection to tcp://127.0.0.1:9 failed: Connection refused",
        "cplayer: Failed to recognize file format."},
       "loading failed",
       "Cannot connect to the server: it refused the connection."},
      {{"ffmpeg: tcp: Failed to resolve hostname nowhere.invalid: Name or service not known"},
       "loading failed",
       "Cannot find the server: its name is unknown."},
      {{"ffmpeg: tcp: Connection to tcp://10.255.255.1:80 failed: Connection timed out"},
       "loading failed",
       "The server did not answer in time."},
      {{"cplayer: Failed to recognize file format."},
       "unrecognized file format",
       "The address does not hold a media stream that can be played."},
      {{}, "unrecognized file format", "The address does not hold a media stream that can be played."},
      {{"vd: something unrelated"},
       "loading failed",
       "Cannot play the media at this address (loading failed)."},
      {{}, "", "Cannot play the media at this address."},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the joined log tells which row
  // failed.
  for (const FailureCase& c : cases) {
    EXPECT_EQ(DescribeOpenFailure(c.log, QString::fromLatin1(c.library_error)).toStdString(), c.expected)
        << c.log.join(" | ").toStdString();
  }
}

}  // namespace
