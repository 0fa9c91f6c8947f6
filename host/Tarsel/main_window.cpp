#include "main_window.h"

#include "sf_symbol_channel.h"
#include "window_rule.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zerivu {
namespace {

// The frame the window starts from before its set-up sizes and centres it.
constexpr QSize kInitialSize{960, 600};


QRect roundedRect(const QRectF& frame)
{
    const int x = static_cast<int>(std::lround(frame.x()));
    const int y = static_cast<int>(std::lround(frame.y()));
    return QRect(x, y, static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
}

} // namespace

MainWindow::MainWindow()
    : MainWindow(Environment{})
{
}

MainWindow::MainWindow(Environment environment)
    : m_messenger(environment.messenger ? *environment.messenger : orvane::BinaryMessenger::processMessenger())
    , m_platformViews(environment.platformViews ? *environment.platformViews : orvane::PlatformViewRegistry::instance())
    , m_textures(environment.textures ? *environment.textures : orvane::TextureRegistry::instance())
    , m_folderPicker(std::move(environment.folderPicker))
    , m_bookmarkKeyDirectory(environment.bookmarkKeyDirectory.isEmpty() ? DownloadBookmarks::defaultKeyDirectory()
                                                                        : environment.bookmarkKeyDirectory)
    , m_plugins(std::make_unique<PluginRegistry>(m_messenger, m_platformViews, m_textures))
{
    setResizeMode(QQuickView::SizeRootObjectToView);
    resize(kInitialSize);
    if (!m_folderPicker)
        m_folderPicker = std::make_unique<QuickFolderPicker>(*engine(), this);
}

MainWindow::~MainWindow()
{
    // The channels refer to the picker; they go first.
    delete m_downloadDirChannel.data();
    delete m_sfSymbolChannel.data();
}

std::optional<QRectF> MainWindow::visibleFrame() const
{
    QScreen* display = screen();
    if (!display)
        display = QGuiApplication::primaryScreen();
    if (!display)
        return std::nullopt;
    return QRectF(display->availableGeometry());
}

void MainWindow::applyPlacement()
{
    setMinimumSize(kMinimumWindowSize.toSize());
    const QRectF frame(geometry());
    const QRectF placed = placeWindow(frame, visibleFrame());
    if (placed != frame)
        setGeometry(roundedRect(placed));
}

void MainWindow::setUp()
{
    applyPlacement();
    setTitle(QStringLiteral("Orvane"));
    setColor(QColor::fromRgbF(kWindowWhiteLevel, kWindowWhiteLevel, kWindowWhiteLevel, 1.0));

    m_plugins->registerPlugins(toolkitPlugins());

    m_sfSymbolChannel = createSfSymbolChannel(m_messenger, this);
    m_hostChannelSteps.push_back({QString::fromLatin1(kSfSymbolChannelName), true});
    // The handler reaches the window only through this guarded pointer.
    m_downloadDirChannel = new DownloadDirChannel(
        m_messenger, *m_folderPicker, DownloadBookmarks(m_bookmarkKeyDirectory),
        [window = QPointer<MainWindow>(this)](const QUrl& folder) {
            if (window)
                window->setAccessedDownloadURL(folder);
        },
        this);
    m_hostChannelSteps.push_back({QString::fromLatin1(kDownloadDirChannelName), true});

    // Built by later work, in this order: the game-session plug-in (registrar key
    // "orvane_game_host"), the engine control channel with the video view factory (registrar
    // "orvane_nimbra_video"), the theme-music channel and the preview player (registrar
    // "orvane_appletv_preview"). Their fields stay empty until then.
    for (const char* name : {"orvane_game_host", "orvane/nimbra_video", "orvane/appletv_theme_music",
                             "orvane/appletv_preview"})
        m_hostChannelSteps.push_back({QString::fromLatin1(name), false});
}

void MainWindow::setAccessedDownloadURL(const QUrl& folder)
{
    if (m_accessedDownloadURL == folder)
        return;
    m_accessedDownloadURL = folder;
    emit accessedDownloadURLChanged();
}

} // namespace zerivu
