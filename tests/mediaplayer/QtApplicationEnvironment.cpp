// One QApplication for every test of the program, made before the first test runs. The platform
// comes from QT_QPA_PLATFORM (offscreen for the headless suites, xcb on Xvfb for the video one).
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

namespace {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { application_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override { application_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "mediaplayer";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace
