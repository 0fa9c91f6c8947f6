#include "fake_folder_picker.h"
#include "main_window.h"
#include "window_rule.h"

#include <app/app_main.h>
#include <orvane/testing/run_task.h>
#include <orvane/testing/wait_until.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zerivu {
namespace {

using orvane::ChannelMap;
using Status = PluginRegistry::Status;

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainWindow::Environment environment;
        environment.messenger = &m_messenger;
        environment.platformViews = &m_views;
        environment.textures = &m_textures;
        auto picker = std::make_unique<testing::FakeFolderPicker>();
        m_picker = picker.get();
        environment.folderPicker = std::move(picker);
        environment.bookmarkKeyDirectory = m_keys.filePath("orvane");
        m_window = std::make_unique<MainWindow>(std::move(environment));
    }
    // The screens end their waits as the window goes; those endings run in later turns of the
    // loop, which come before the application does.
    void TearDown() override
    {
        m_window.reset();
        orvane::testing::processPendingEvents();
    }

    QTemporaryDir m_keys;
    orvane::BinaryMessenger m_messenger;
    orvane::PlatformViewRegistry m_views{&m_messenger};
    orvane::TextureRegistry m_textures;
    testing::FakeFolderPicker* m_picker = nullptr;
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, SetUpAppliesSizeColourAndPlacement)
{
    const QRectF before(m_window->geometry());
    m_window->setUp();
    EXPECT_EQ(m_window->minimumSize(), QSize(1200, 760));
    EXPECT_EQ(m_window->color(), QColor::fromRgbF(0.04f, 0.04f, 0.04f, 1.0f));
    EXPECT_EQ(m_window->title(), "Orvane");
    const QRectF expected = placeWindow(before, m_window->visibleFrame());
    EXPECT_EQ(m_window->geometry(), expected.toRect());
}

TEST_F(MainWindowTest, RegistersPluginsAndHostChannelsInOrder)
{
    m_window->setUp();
    const auto& records = m_window->plugins().records();
    const auto plugins = toolkitPlugins();
    ASSERT_EQ(plugins.size(), 28u);
    ASSERT_EQ(records.size(), 28u);
    for (size_t i = 0; i < plugins.size(); ++i) {
        EXPECT_EQ(records[i].key, plugins[i].key);
        const bool registrarOnly = i == 15 || i == 21 || i == 25; // numbers 16, 22 and 26
        EXPECT_EQ(records[i].status, registrarOnly ? Status::RegistrarTaken : Status::NotPresent) << i;
    }
    EXPECT_EQ(records[1].key, "ArchiveExtractPlugin");
    const std::vector<std::pair<QString, bool>> steps = {
        {"orvane/sf_symbols", true},        {"orvane/macos_download_dir", true},
        {"orvane_game_host", false},        {"orvane/nimbra_video", false},
        {"orvane/appletv_theme_music", false}, {"orvane/appletv_preview", false}};
    ASSERT_EQ(m_window->hostChannelSteps().size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(m_window->hostChannelSteps()[i].name, steps[i].first);
        EXPECT_EQ(m_window->hostChannelSteps()[i].present, steps[i].second);
    }

    EXPECT_NE(m_window->sfSymbolChannel(), nullptr);
    EXPECT_NE(m_window->downloadDirChannel(), nullptr);
    EXPECT_TRUE(m_messenger.hasMessageHandler(orvane::ChannelSide::Native, "orvane/sf_symbols"));
    EXPECT_TRUE(m_messenger.hasMessageHandler(orvane::ChannelSide::Native, "orvane/macos_download_dir"));
    EXPECT_EQ(m_window->gameChannel(), nullptr);
    EXPECT_EQ(m_window->nimbraVideoChannel(), nullptr);
    EXPECT_EQ(m_window->themeMusicChannel(), nullptr);
    EXPECT_EQ(m_window->previewChannel(), nullptr);
}

TEST_F(MainWindowTest, StartAccessRecordsTheFolderInTheWindow)
{
    m_window->setUp();
    QTemporaryDir folder;
    orvane::MethodChannel caller("orvane/macos_download_dir", &m_messenger);
    auto pending = caller.invoke("pickDirectory");
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return m_picker->isOpen(); }));
    m_picker->choose(folder.path());
    const orvane::MethodResult picked = orvane::testing::runTask(std::move(pending));
    ASSERT_TRUE(picked.isSuccess());
    EXPECT_TRUE(m_window->accessedDownloadURL().isEmpty());

    QSignalSpy changed(m_window.get(), &MainWindow::accessedDownloadURLChanged);
    const orvane::MethodResult started = orvane::testing::runTask(
        caller.invoke("startAccess", ChannelMap{{"bookmark", picked.value()["bookmark"]}}));
    ASSERT_TRUE(started.isSuccess()) << started.toDebugString().toStdString();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_window->accessedDownloadURL(), QUrl::fromLocalFile(started.value()["path"].toString()));

    // The channel outlives nothing: with the window gone its handler is gone too.
    m_window.reset();
    EXPECT_FALSE(m_messenger.hasMessageHandler(orvane::ChannelSide::Native, "orvane/macos_download_dir"));
}

TEST_F(MainWindowTest, ApplicationEntryLoadsTheRootScene)
{
    m_window->setUp();
    ASSERT_EQ(orvane::appMain(*m_window), 0);
    ASSERT_NE(m_window->rootObject(), nullptr);
    EXPECT_EQ(m_window->rootObject()->objectName(), "orvaneRoot");
}

} // namespace
} // namespace zerivu
