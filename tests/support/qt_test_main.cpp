// The main of every test that shows widgets or runs Qt's event loop: one
// QApplication for the whole run, on the offscreen platform unless told
// otherwise (test discovery runs the binary without the test environment).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
    QByteArray runtime = QDir::tempPath().toUtf8() + "/ferrix-test-runtime";
    QDir().mkpath(QString::fromUtf8(runtime));
    qputenv("XDG_RUNTIME_DIR", runtime);
  }
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
