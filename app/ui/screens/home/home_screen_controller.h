#pragma once
// HomeScreenController: the home shell's state for the QML screen. It owns the row models over
// the user's HomeViewModel, starts the first load (cached rows first), holds the shell's three
// notifiers (selected item, selection active, scrolled to top) and forwards what the screen
// asks of the rest of the app as signals: open an item, open the settings, focus the
// navigation bar. Above the rows it feeds the media bar from the user's media-bar repository
// when the media-bar setting is on. Timers run on the injectable clock.
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <cstdint>
#include <memory>

#include <orvane_core/clock.h>

#include "app/ui/screens/home/home_row_layout.h"

namespace orvane {

class HomeRowsModel;
class HomeViewModel;
class ModernCardExpansion;
class MediaBarRepository;

class HomeScreenController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
    // Which modern card is tapped open, hovered or has focus at rest.
    Q_PROPERTY(QObject* cardExpansion READ cardExpansionObject CONSTANT)
    Q_PROPERTY(QVariantMap selectedItem READ selectedItem NOTIFY selectedItemChanged)
    Q_PROPERTY(bool selectionActive READ selectionActive NOTIFY selectionActiveChanged)
    Q_PROPERTY(bool scrolledToTop READ scrolledToTop WRITE setScrolledToTop NOTIFY scrolledToTopChanged)
    Q_PROPERTY(bool tvLayout READ tvLayout CONSTANT)
    Q_PROPERTY(bool navbarAtLeft READ navbarAtLeft CONSTANT)
    // The media bar above the rows: shown while its setting is on and it has something to show
    // (slides, the loading box or the error panel).
    Q_PROPERTY(bool mediaBarIncluded READ mediaBarIncluded NOTIFY mediaBarIncludedChanged)
    Q_PROPERTY(QVariantList mediaBarSlides READ mediaBarSlides NOTIFY mediaBarChanged)
    // "disabled", "loading", "ready" or "error".
    Q_PROPERTY(QString mediaBarStatus READ mediaBarStatus NOTIFY mediaBarChanged)
    Q_PROPERTY(QString mediaBarError READ mediaBarError NOTIFY mediaBarChanged)
    // How far the first row overlaps the bottom of the full-height media bar (0: no overlap).
    Q_PROPERTY(double mediaBarRowPeek READ mediaBarRowPeek NOTIFY mediaBarRowPeekChanged)

public:
    static constexpr std::chrono::milliseconds kSelectionCommit{150};
    static constexpr std::chrono::milliseconds kSelectionActive{15000};

    HomeScreenController(std::shared_ptr<HomeViewModel> viewModel, HomeLayoutSettings layout, Clock& clock,
                         QObject* parent = nullptr);
    ~HomeScreenController() override;

    HomeViewModel& viewModel() const { return *viewModel_; }
    HomeRowsModel& rows() const { return *rows_; }
    QObject* rowsObject() const;
    ModernCardExpansion& cardExpansion() const { return *cardExpansion_; }
    QObject* cardExpansionObject() const;
    QVariantMap selectedItem() const { return selectedItem_; }
    bool selectionActive() const { return selectionActive_; }
    bool scrolledToTop() const { return scrolledToTop_; }
    void setScrolledToTop(bool top);
    bool tvLayout() const { return layout_.layout == HomeLayout::tv; }
    bool navbarAtLeft() const { return !layout_.navbarOnTop; }
    bool mediaBarIncluded() const { return mediaBarIncluded_; }
    QVariantList mediaBarSlides() const { return mediaBarSlides_; }
    QString mediaBarStatus() const { return mediaBarStatus_; }
    QString mediaBarError() const { return mediaBarError_; }
    double mediaBarRowPeek() const;

    // The user's media-bar repository; start() and retryMediaBar() load its slides.
    void setMediaBarRepository(std::shared_ptr<MediaBarRepository> repository);
    QCoro::Task<void> loadMediaBar();

    // Shows the cached rows when there are any, then loads the sections.
    Q_INVOKABLE void start();
    // A card took focus: it becomes the selected item once focus has rested for a moment.
    Q_INVOKABLE void selectItem(int row, int index);
    // Select or tap on a card: opens the page its row and kind lead to.
    Q_INVOKABLE void activateItem(int row, int index);
    // Long press, the context-menu key or a secondary click on a card.
    Q_INVOKABLE void requestContextMenu(int row, int index);
    // A tile that names its page (the live-TV row).
    Q_INVOKABLE void openRoute(const QString& route);
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void requestNavbarFocus();
    Q_INVOKABLE void noteLeavingHome();
    Q_INVOKABLE void returnedToHome();
    Q_INVOKABLE void retryMediaBar();
    // The media bar opens a slide (its route): the same path as an activated card, row "mediaBar".
    Q_INVOKABLE void openMediaBarItem(const QString& route);
    // Seam of the inline previews of focused cards: nothing plays yet.
    Q_INVOKABLE void cardFocusSettled(int row, int index);
    // How row `row` is drawn while rows scroll in full-screen modern rows or under the pinned
    // information: {offstage, ignorePointer, opacity, lift, clipTop}. `rowTop` is the row's top in
    // the view, `focusedRow` the row holding focus (-1: none), `pinned` whether this row has it.
    Q_INVOKABLE QVariantMap rowShift(int row, int focusedRow, double rowTop, double viewport, bool pinned) const;

signals:
    void selectedItemChanged();
    void selectionActiveChanged();
    void scrolledToTopChanged();
    void mediaBarIncludedChanged();
    void mediaBarChanged();
    void mediaBarRowPeekChanged();
    void itemActivated(const QVariantMap& item, const QString& rowId);
    // The router should push this location.
    void navigationRequested(const QString& route);
    void contextMenuRequested(const QVariantMap& item, bool continueWatching);
    void settingsRequested();
    void navbarFocusRequested();

private:
    void setMediaBar(QString status, QVariantList slides, QString error);

    std::shared_ptr<HomeViewModel> viewModel_;
    HomeLayoutSettings layout_;
    Clock& clock_;
    std::unique_ptr<HomeRowsModel> rows_;
    std::unique_ptr<ModernCardExpansion> cardExpansion_;
    QVariantMap selectedItem_;
    bool selectionActive_ = false;
    bool scrolledToTop_ = true;
    bool away_ = false;
    ScopedTimer selectionCommit_;
    ScopedTimer selectionExpiry_;
    std::shared_ptr<MediaBarRepository> mediaBarRepository_;
    QVariantList mediaBarSlides_;
    QString mediaBarStatus_ = QStringLiteral("disabled");
    QString mediaBarError_;
    bool mediaBarIncluded_ = false;
    std::uint64_t mediaBarLoads_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvane
