#pragma once
// CustomKeyboardState: the on-screen keyboard of the TV layout, without its drawing. It keeps the
// selection (a key cell or a chip), shift, the active key set, the alternate-character popup,
// the style picker and the search-suggestion fetch; turns key events into moves, activations
// and the hold gesture; and edits the text only through the shared KeyboardController.
//
// The QML keyboard (CustomKeyboard.qml) draws it and routes its Keys handlers and pointer input
// to handleKey(), tapKey(), longPressKey(), tapChip(), tapAlternate() and pickStyle().
#include "keyboard_chips.h"
#include "keyboard_layouts.h"

#include <orvane_core/clock.h>

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <functional>
#include <optional>

namespace orvane {

class KeyboardController;

// One key event as the keyboard sees it: Qt key code, kind and the character text it carries.
struct KeyboardKeyEvent {
    enum Kind { Down, Repeat, Up };
    Kind kind = Down;
    int key = 0;
    QString text;
};

// The keyboard's own key groups.
bool isKeyboardSelectKey(int key); // Enter, Return, Select
bool isKeyboardBackKey(int key);   // Escape, Exit, Back

class CustomKeyboardState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY stateChanged)
    Q_PROPERTY(int selectedCol READ selectedCol NOTIFY stateChanged)
    Q_PROPERTY(int selectedChip READ selectedChip NOTIFY stateChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY stateChanged)
    Q_PROPERTY(bool shift READ shift NOTIFY stateChanged)
    Q_PROPERTY(int activeType READ activeTypeIndex NOTIFY stateChanged)
    Q_PROPERTY(QString activeMode READ activeMode NOTIFY stateChanged)
    Q_PROPERTY(QStringList alternates READ alternates NOTIFY stateChanged)
    Q_PROPERTY(bool alternatesOpen READ alternatesOpen NOTIFY stateChanged)
    Q_PROPERTY(int alternateIndex READ alternateIndex NOTIFY stateChanged)
    Q_PROPERTY(int stylePickerIndex READ stylePickerIndexOrNone NOTIFY stateChanged)
    Q_PROPERTY(QVariantList layout READ layoutForQml NOTIFY stateChanged)
    Q_PROPERTY(bool isNumberPad READ usesNumberPad NOTIFY stateChanged)
    Q_PROPERTY(int style READ styleIndex NOTIFY stateChanged)
    Q_PROPERTY(int purpose READ purposeIndex NOTIFY stateChanged)
    Q_PROPERTY(QVariantList chips READ chipsForQml NOTIFY stateChanged)
    Q_PROPERTY(QString doneLabel READ doneLabel NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap strings READ stringsForQml NOTIFY stateChanged)
    Q_PROPERTY(bool visible READ isVisible NOTIFY stateChanged)
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    Q_PROPERTY(int cursorPosition READ cursorPosition NOTIFY stateChanged)
    Q_PROPERTY(bool obscureText READ obscureText NOTIFY stateChanged)
public:
    using SuggestionFetch = std::function<QCoro::Task<QStringList>(QString query)>;

    struct Params {
        KeyboardType keyboardType = KeyboardType::alphabetic;
        InputPurpose purpose = InputPurpose::text;
        SuggestionFetch fetchSuggestions; // used for the search purpose only
        QStringList recentEntries;
        bool obscureText = false;
        // Identifies the fetch callback: a different id counts as a different callback.
        int fetchId = 0;
    };

    // Starting the keyboard: the selection at the home column, the popup handler installed in
    // the controller, suggestions refreshed at once.
    CustomKeyboardState(KeyboardController& controller, Params params, Clock& clock = defaultClock(),
                        QObject* parent = nullptr);
    ~CustomKeyboardState() override;

    // Rebuild with new parameters.
    void updateParams(Params params);
    // The ambient locale changed: re-evaluates the letter arrangement.
    void setLocale(const std::optional<QLocale>& locale);
    // The same from QML, by the locale's name ("fr_CA"); empty for none.
    Q_INVOKABLE void setLocaleName(const QString& name);

    // The process-wide hook told about every style pick, before the controller's style changes.
    static void setStylePickedHook(std::function<void(TvKeyboardStyle)> hook);
    // Reads the clipboard as plain text; nothing when it holds no text or cannot be read.
    std::function<std::optional<QString>()> clipboardText;

    bool handleKey(const KeyboardKeyEvent& event);
    // For QML key handlers: kind 0 down, 1 repeat, 2 up.
    Q_INVOKABLE bool handleKeyFromQml(int kind, int key, const QString& text);

    Q_INVOKABLE void tapKey(int row, int col);
    Q_INVOKABLE void longPressKey(int row, int col);
    Q_INVOKABLE void tapChip(int index);
    Q_INVOKABLE void tapAlternate(int index);
    Q_INVOKABLE void pickStyle(int styleIndex);
    // Closes the keyboard with submit (a tap outside the panel).
    Q_INVOKABLE void submitAndClose();

    void onAction();
    void onMove(int dr, int dc);
    bool openAlternatesForKey(const QString& token);
    void commitAlternateSelection();
    void dismissAlternates();
    void switchType();
    void resetSelection();
    void pasteFromClipboard();
    bool dismissPopup();
    void refreshSearchSuggestions(bool immediate = false);

    int selectedRow() const { return selectedRow_; }
    int selectedCol() const { return selectedCol_; }
    int selectedChip() const { return selectedChip_; }
    QString selectedKey() const;
    bool selectedKeyRepeats() const;
    bool shift() const { return shift_; }
    KeyboardType activeType() const { return activeType_; }
    int activeTypeIndex() const { return static_cast<int>(activeType_); }
    QString activeMode() const;
    QStringList alternates() const { return alternates_.value_or(QStringList()); }
    bool alternatesOpen() const { return alternates_.has_value(); }
    int alternateIndex() const { return alternateIndex_; }
    std::optional<int> stylePickerIndex() const { return stylePickerIndex_; }
    int stylePickerIndexOrNone() const { return stylePickerIndex_.value_or(-1); }
    bool selectHoldPending() const { return selectHoldPending_; }
    bool alternatesHeld() const { return alternatesHeld_; }
    bool swallowNextBack() const { return swallowNextBack_; }
    KeyboardLayoutVariant variant() const { return variant_; }
    const KeyLayout& currentLayout() const;
    bool usesNumberPad() const { return params_.purpose == InputPurpose::numeric; }
    bool isDocked() const;
    int homeCol() const;
    TvKeyboardStyle style() const;
    int styleIndex() const { return static_cast<int>(style()); }
    int purposeIndex() const { return static_cast<int>(params_.purpose); }
    QList<KeyboardChip> contextChips() const;
    const QStringList& searchSuggestions() const { return searchSuggestions_; }
    QString doneLabel() const;
    bool isVisible() const;
    QString text() const;
    int cursorPosition() const;
    bool obscureText() const { return params_.obscureText; }

    QVariantList layoutForQml() const;
    QVariantList chipsForQml() const;
    QVariantMap stringsForQml() const;

signals:
    void stateChanged();

private:
    void startSelectHold();
    void finishSelectHold();
    void handleAlternateMove(int step);
    bool handleWithoutPopup(const KeyboardKeyEvent& event);
    bool handleWithAlternates(const KeyboardKeyEvent& event);
    bool handleStylePicker(const KeyboardKeyEvent& event);
    void onControllerChanged();
    void dropChipRowWhenEmpty();
    void fixChipSelection();
    void runFetch(const QString& query);
    QCoro::Task<void> fetch(QString query, int generation);
    void notify() { emit stateChanged(); }

    KeyboardController& controller_;
    Params params_;
    Clock& clock_;
    int selectedRow_ = 0;
    int selectedCol_ = 0;
    int selectedChip_ = 0;
    bool shift_ = false;
    KeyboardType activeType_ = KeyboardType::alphabetic;
    std::optional<QStringList> alternates_;
    int alternateIndex_ = 0;
    std::optional<int> stylePickerIndex_;
    bool selectHoldPending_ = false;
    bool alternatesHeld_ = false;
    bool swallowNextBack_ = false;
    KeyboardLayoutVariant variant_ = KeyboardLayoutVariant::qwerty;
    ScopedTimer suggestionTimer_;
    int suggestionGeneration_ = 0;
    QString lastText_;
    QStringList searchSuggestions_;
};

} // namespace orvane
