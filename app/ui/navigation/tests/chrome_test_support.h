#pragma once
// Shared by the navigation tests: a loopback Jellyfin server's library views, the one QML engine
// the tests share (the catalogue singleton is an instance bound to one engine), finding an item
// by name in the visual tree (the test kit's findItem), letting animations run, and saving a grab for review.
#include "app/l10n/app_localizations_qml.h"
#include "app/l10n/current_app_locale.h"
#include "app/ui/navigation/shell_qml.h"

#include <fake_http/fake_http_server.h>
#include <orvane/testing/quick_scene.h>

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace orvane::testing {

// Four views (movies, shows, music, live TV) and the user "u1".
inline void serveLibraries(FakeHttpServer& server)
{
    server.on("GET", "/UserViews")
        .respond(Response::json(R"({"Items":[
          {"Id":"lib-movies","Name":"Movies","CollectionType":"movies"},
          {"Id":"lib-shows","Name":"Shows","CollectionType":"tvshows"},
          {"Id":"lib-music","Name":"Music","CollectionType":"music"},
          {"Id":"lib-live","Name":"Live TV","CollectionType":"livetv"}],"TotalRecordCount":4})"));
    server.on("GET", "/Users/u1").respond(Response::json(R"({"Id":"u1","Name":"Ada","Configuration":{"MyMediaExcludes":[]}})"));
}

inline QQmlEngine& sharedShellEngine()
{
    // The engine and the catalogue go once the last test has run, while the application is
    // still whole: the engine's script heap is not scanned by the leak check at exit.
    struct Shared : ::testing::Environment {
        std::unique_ptr<AppLocalizationsQml> localizations;
        std::unique_ptr<QQmlEngine> engine;
        void TearDown() override
        {
            engine.reset();
            localizations.reset();
        }
    };
    static Shared* shared = [] {
        auto* s = new Shared;
        s->localizations = std::make_unique<AppLocalizationsQml>(currentAppLocalizations());
        registerAppLocalizationsQml(s->localizations.get());
        registerShellQmlTypes();
        s->engine = std::make_unique<QQmlEngine>();
        s->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        ::testing::AddGlobalTestEnvironment(s); // owned by the test framework
        return s;
    }();
    return *shared->engine;
}

inline void settleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves the window's picture as `dir`/`name` and answers the path.
inline QString saveGrab(QQuickWindow& window, const QString& dir, const QString& name)
{
    const QImage image = window.grabWindow();
    EXPECT_FALSE(image.isNull());
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace orvane::testing
