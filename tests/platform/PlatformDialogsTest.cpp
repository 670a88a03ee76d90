/*
 * Checks that messages and the program's end go to the installed sinks, and that replacing a
 * message sink returns the old one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/dialogs/PlatformDialogs.h"

namespace {

struct Ended {
  int code;
};

TEST(PlatformDialogs, SinksReceiveMessagesAndTheEndOfTheProgram) {
  std::vector<std::string> shown;
  platform::SetMessageSink([&](platform::MessageBoxKind, const std::string& text) { shown.push_back(text); });
  // Throwing leaves TerminateProgram without ending the test process and carries the exit code to
  // the catch below.
  platform::SetTerminateSink([](int code) { throw Ended{code}; });

  platform::ShowMessage("first");
  platform::ShowMessage("second", platform::MessageBoxKind::SystemError);
  try {
    platform::TerminateProgram(0);
    FAIL() << "the terminate sink did not run";
  } catch (const Ended& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second"}));

  // The sinks outlast this test, and the message sink refers to the local vector, so both are
  // removed here.
  platform::SetMessageSink({});
  platform::SetTerminateSink({});
}

TEST(PlatformDialogs, ReplacingASinkHandsBackThePreviousOne) {
  int calls = 0;
  platform::SetMessageSink([&](platform::MessageBoxKind, const std::string&) { ++calls; });
  platform::MessageSink previous = platform::SetMessageSink({});
  previous(platform::MessageBoxKind::Plain, "x");
  EXPECT_EQ(calls, 1);
}

}  // namespace
