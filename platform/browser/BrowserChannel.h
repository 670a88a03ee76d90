// The local channel between the program's browser control and the browser engine's own process:
// one connected Unix socket (an inherited socketpair end, so no other program can reach it), on
// which each message is a CBOR map sent as a 4-byte big-endian length and the map's bytes. I/O runs
// on the event loop of the thread that made the channel.
#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace platform {

// The message names and fields, spelled once for both ends.
namespace browser_channel {
// Every message names what it is under kKind.
inline constexpr char kKind[] = "kind";

// Program to engine: the BrowserEngine calls, by name.
inline constexpr char kNumberNextDocuments[] = "number-next-documents";  // kNumber
inline constexpr char kNavigate[] = "navigate";                          // kUrl
inline constexpr char kReload[] = "reload";
inline constexpr char kSetContent[] = "set-content";       // kContent, kMimeType
inline constexpr char kRunScript[] = "run-script";         // kRequest, kCode
inline constexpr char kSetPageValue[] = "set-page-value";  // kName, kJsonValue
// The view's size in pixels (kWidth, kHeight), for a view that is not embedded.
inline constexpr char kResize[] = "resize";
// The view's window has its place in the program's window and may show now.
inline constexpr char kShow[] = "show";
// Whether the engine sends the view's pictures (kOn), for a view that is shown but not embedded.
inline constexpr char kSendFrames[] = "send-frames";

// Engine to program.
inline constexpr char kViewWindow[] = "view-window";  // kWindowId: the view's native window, 0 for none
inline constexpr char kShown[] = "shown";             // the view's window is on screen
inline constexpr char kScriptDone[] = "script-done";  // kRequest, kValue
// The view's picture as it changes: kWidth x kHeight pixels, kContent their rows of 32-bit RGB.
inline constexpr char kFrame[] = "frame";
inline constexpr char kFailed[] = "failed";  // kMessage: why the engine cannot run; it ends

inline constexpr char kNumber[] = "number";
inline constexpr char kUrl[] = "url";
inline constexpr char kContent[] = "content";
inline constexpr char kMimeType[] = "mime-type";
inline constexpr char kRequest[] = "request";
inline constexpr char kCode[] = "code";
inline constexpr char kValue[] = "value";
inline constexpr char kName[] = "name";
inline constexpr char kJsonValue[] = "json-value";
inline constexpr char kWidth[] = "width";
inline constexpr char kHeight[] = "height";
inline constexpr char kWindowId[] = "window-id";
inline constexpr char kMessage[] = "message";
inline constexpr char kOn[] = "on";
}  // namespace browser_channel

class BrowserChannel {
 public:
  using MessageHandler = std::function<void(const QCborMap& message)>;
  using ClosedHandler = std::function<void()>;

  // Takes over socket_fd, a connected Unix stream socket. Both handlers run on the event loop;
  // closed runs once, when the other end goes away or sends what is not a message.
  BrowserChannel(int socket_fd, MessageHandler message, ClosedHandler closed);
  ~BrowserChannel();
  BrowserChannel(const BrowserChannel&) = delete;
  BrowserChannel& operator=(const BrowserChannel&) = delete;

  // Queues message for sending; does nothing once the channel has closed.
  void Send(const QCborMap& message);
  bool IsOpen() const;
  // Waits at most timeout_ms for what is queued to leave (before the process ends).
  void Flush(int timeout_ms);

 private:
  void ReadMessages();
  void WriteQueued();
  void Close();

  int fd_;
  std::unique_ptr<QSocketNotifier> readable_;
  std::unique_ptr<QSocketNotifier> writable_;
  QByteArray received_;
  QByteArray queued_;
  MessageHandler message_;
  ClosedHandler closed_;
};

}  // namespace platform
