// The plain modal message box and ending the program, as replaceable sinks. The libraries below
// the windows call these; the program installs Qt-backed sinks, tests install recording ones.
//
// Threads. ShowMessage runs the sink on the calling thread, so the sink decides which threads may
// show a message. The program's box (app/MessageBoxes) is a Qt widget: main thread only, checked
// there in debug builds; every caller in the program runs there (window handlers and forms, the
// start-up service check, the radio engine's Init; the engine's threads only send notices). The
// service's sink adds the text to the log line of the request its worker thread handles, so there
// the serialized-text reader shows messages from any worker thread; the default sink, standard
// error, takes any thread too. The sinks themselves are not guarded: a program installs them
// before it starts the threads that may show a message, never while one does.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Kinds of box the program shows: the application's plain box (caption: the application title,
// one OK button), a system box with no owner and the system's default title, or an error box.
enum class MessageBoxKind { Plain, SystemError, OwnedNoTitle };

using MessageSink = std::function<void(MessageBoxKind kind, const std::string& text)>;
using TerminateSink = std::function<void(int exit_code)>;

// Shows text modally and returns once the user has closed it.
void ShowMessage(const std::string& text, MessageBoxKind kind = MessageBoxKind::Plain);
// Ends the program at once with exit_code; the default sink calls std::_Exit after flushing.
[[noreturn]] void TerminateProgram(int exit_code);

// Each returns the sink it replaced; an empty function restores the default.
MessageSink SetMessageSink(MessageSink sink);
// A replacement terminate sink must not return normally (tests throw from it).
TerminateSink SetTerminateSink(TerminateSink sink);

}  // namespace platform
