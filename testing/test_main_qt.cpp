// Test entry for everything that touches Qt: a QGuiApplication on the offscreen
// platform, so view models, QML scenes and the network stack run without a display.
// Standard paths point at test locations, so no test reads or writes the user's own
// settings and caches; a Qt warning the test did not declare fails it.
#include <orvane/testing/qt_message_capture.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>

// Leaks of Qt's own, never of our code, left out of the leak check of sanitizer builds: Qt 6.4's
// software scene graph never frees the texture it makes for a drawn image (with its pixmap and
// image); a plain QQuickWindow with one file Image and no code of ours shows it. Qt programs run as
// tests outside this main read the same list from qt_lsan.supp.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QSGTexture::QSGTexture\n";
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_QUICK_BACKEND", "software", 0);
    ::setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // libmpv and number formatting expect the C numeric locale.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    orvane::testing::installQtMessageCheck();
    return RUN_ALL_TESTS();
}
