// The application's forms are tested on Qt's offscreen platform: no display
// is needed, and one QApplication serves every test.
#include <QApplication>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Several tests share a process, so the test run's time-out covers them all;
// a single test that hangs (a forgotten modal dialog) is stopped here after
// a minute instead, naming itself. LUMITRA_TEST_SECONDS sets another limit
// (0: none) for long runs on purpose, such as the fidelity test over many
// seeds.
unsigned GSecondsPerTest = 60;
char GRunningTest[512];

void OnTestTimeOut(int) {
  constexpr char kHead[] = "\n[  TIMEOUT ] ";
  [[maybe_unused]] ssize_t w = ::write(STDERR_FILENO, kHead, sizeof kHead - 1);
  w = ::write(STDERR_FILENO, GRunningTest, std::strlen(GRunningTest));
  constexpr char kTail[] = " ran longer than its time limit\n";
  w = ::write(STDERR_FILENO, kTail, sizeof kTail - 1);
  ::_exit(1);
}

class TTestTimeOut : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& aInfo) override {
    std::snprintf(GRunningTest, sizeof GRunningTest, "%s.%s", aInfo.test_suite_name(), aInfo.name());
    ::alarm(GSecondsPerTest);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { ::alarm(0); }
};

}  // namespace

int main(int argc, char** argv) {
  // Test discovery runs this program without the environment the test runs
  // get; the platform must be chosen before the application object exists.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  if (const char* seconds = std::getenv("LUMITRA_TEST_SECONDS"))
    GSecondsPerTest = static_cast<unsigned>(std::strtoul(seconds, nullptr, 10));
  ::signal(SIGALRM, OnTestTimeOut);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TTestTimeOut);
  QApplication app(argc, argv);
  // As the program does: Qt takes the C library's locale from the
  // environment, numbers are always written with a decimal point.
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
