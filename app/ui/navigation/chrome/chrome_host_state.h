#pragma once
// ChromeHostState: what the top toolbar and the left sidebar have in common as QML-facing state:
// the data feed, the entries for the current settings and libraries, the current path, and what
// activating an entry does (navigation through the hooks; the panels and dialogs the chrome does
// not own are asked for with actionRequested).
#include "chrome_data_feed.h"

#include <QColor>
#include <QObject>
#include <QVariantList>

namespace orvane {

struct ChromeHooks {
    std::function<void(const QString& location)> navigateTopLevel; // a push of the location
    std::function<void(const QString& location)> go;               // replaces the whole location
    std::function<void(bool newMediaBar)> refreshHome;             // on the home page
    std::function<void()> refreshHomeAfterNavigation;
    std::function<ChromeSlots()> navSlots = [] { return ChromeSlots{}; };
};

class ChromeHostState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList entries READ entriesVariant NOTIFY entriesChanged)
    Q_PROPERTY(QString currentPath READ currentPath WRITE setCurrentPath NOTIFY currentPathChanged)
    Q_PROPERTY(QString currentTime READ currentTime NOTIFY currentTimeChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY userChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(QString userImageUrl READ userImageUrl NOTIFY userChanged)
    Q_PROPERTY(bool showClock READ showClock NOTIFY entriesChanged)
    Q_PROPERTY(QString idiom READ idiomName CONSTANT)
    Q_PROPERTY(bool alwaysExpanded READ alwaysExpanded NOTIFY entriesChanged)
    Q_PROPERTY(QVariantList navLibraries READ navLibrariesVariant NOTIFY entriesChanged)
    Q_PROPERTY(QColor focusColor READ focusColor NOTIFY entriesChanged)
public:
    ChromeHostState(ChromeHost host, ChromeIdiom idiom, ChromeDataFeed::Sources sources, ChromeHooks hooks,
                    QObject* parent = nullptr);

    ChromeDataFeed& feed() { return *feed_; }
    const std::vector<ChromeEntry>& entries() const { return entries_; }
    QVariantList entriesVariant() const;
    QVariantList navLibrariesVariant() const;
    QString currentPath() const { return currentPath_; }
    void setCurrentPath(const QString& path);
    QString currentTime() const { return feed_->currentTime(); }
    QString avatarLetter() const { return feed_->avatarLetter(); }
    QString userName() const { return feed_->userName(); }
    QString userImageUrl() const { return feed_->userImageUrl().value_or(QString()); }
    bool showClock() const;
    bool alwaysExpanded() const { return settings_.navbarAlwaysExpanded; }
    QColor focusColor() const { return QColor::fromRgba(settings_.focusColor); }
    ChromeIdiom idiom() const { return idiom_; }
    QString idiomName() const { return chromeIdiomName(idiom_); }
    bool isActive(const QString& path) const;

    // Re-reads the settings (a preference changed) and rebuilds the entries.
    Q_INVOKABLE void refresh();
    // Runs the entry's action. Returns "content" when the chrome should hand focus to the page
    // (the entry's page is already shown), "" otherwise.
    Q_INVOKABLE QString activate(const QString& key);
    Q_INVOKABLE void openLibrary(const QString& libraryId);

signals:
    void entriesChanged();
    void currentPathChanged();
    void currentTimeChanged();
    void userChanged();
    // Panels and dialogs outside the chrome: "shuffle", "syncPlay", "downloads", "friends",
    // "serverMessages", "settings", "userMenu".
    void actionRequested(const QString& action);
    void navigatedAway();

protected:
    void rebuild();

    ChromeHost host_;
    ChromeIdiom idiom_;
    ChromeHooks hooks_;
    ChromeSettings settings_;
    std::unique_ptr<ChromeDataFeed> feed_;
    std::vector<ChromeEntry> entries_;
    QString currentPath_;
};

} // namespace orvane
