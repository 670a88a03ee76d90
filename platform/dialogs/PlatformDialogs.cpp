#include "platform/dialogs/PlatformDialogs.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {

// Without a window system (command-line tools, library tests) boxes go to standard error.
void DefaultMessage(MessageBoxKind, const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

[[noreturn]] void DefaultTerminate(int exit_code) {
  std::fflush(nullptr);
  std::_Exit(exit_code);
}

MessageSink& CurrentMessageSink() {
  static MessageSink sink = DefaultMessage;
  return sink;
}
TerminateSink& CurrentTerminateSink() {
  static TerminateSink sink = DefaultTerminate;
  return sink;
}

}  // namespace

void ShowMessage(const std::string& text, MessageBoxKind kind) { CurrentMessageSink()(kind, text); }

void TerminateProgram(int exit_code) {
  CurrentTerminateSink()(exit_code);
  DefaultTerminate(exit_code);  // a sink that returns still ends the program
}

MessageSink SetMessageSink(MessageSink sink) {
  return std::exchange(CurrentMessageSink(), sink ? std::move(sink) : MessageSink(DefaultMessage));
}

TerminateSink SetTerminateSink(TerminateSink sink) {
  return std::exchange(CurrentTerminateSink(), sink ? std::move(sink) : TerminateSink(DefaultTerminate));
}

}  // namespace platform
