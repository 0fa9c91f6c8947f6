#pragma once
// CustomTVTextFieldState: the logic of the TV layout's text field. It keeps the field's text and
// its KeyboardController in step, opens the on-screen keyboard (an overlay that the QML field
// shows while overlayShowing is true, drawing `keyboard`) or hands input to the platform's own
// text input for the native style, submits to its owner, validates by its TextFieldType, keeps
// the process-wide stack of open keyboards (closeTopKeyboard) and publishes whether a keyboard
// is open (TvKeyboardVisibility).
#include "custom_keyboard_state.h"
#include "keyboard_controller.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace orvane {

// Whether any TV text field has a keyboard open; the last report of any field wins. Screens and
// the global shortcut handling read it.
class TvKeyboardVisibility : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isKeyboardVisible READ isKeyboardVisible NOTIFY isKeyboardVisibleChanged)
public:
    static TvKeyboardVisibility& instance();
    bool isKeyboardVisible() const { return visible_; }
    void setKeyboardVisible(bool visible);

signals:
    void isKeyboardVisibleChanged(bool visible);

private:
    bool visible_ = false;
};

class CustomTVTextFieldState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool isFocused READ isFocused WRITE setFocused NOTIFY stateChanged)
    Q_PROPERTY(bool overlayShowing READ overlayShowing NOTIFY overlayChanged)
    Q_PROPERTY(bool systemInputActive READ systemInputActive NOTIFY stateChanged)
    Q_PROPERTY(bool isKeyboardVisible READ isKeyboardVisible NOTIFY stateChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(bool cursorShown READ cursorShown NOTIFY stateChanged)
    Q_PROPERTY(int cursorPosition READ displayCursorPosition NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorTextOrEmpty NOTIFY stateChanged)
    Q_PROPERTY(bool obscured READ obscured NOTIFY stateChanged)
    Q_PROPERTY(QObject* keyboard READ keyboardObject NOTIFY overlayChanged)
    Q_PROPERTY(int purpose READ purposeIndex NOTIFY stateChanged)
public:
    struct Config {
        KeyboardType keyboardType = KeyboardType::alphabetic;
        TextFieldType fieldType = TextFieldType::other;
        InputPurpose purpose = InputPurpose::text;
        CustomKeyboardState::SuggestionFetch fetchSuggestions;
        QStringList recentEntries;
        TvKeyboardStyle keyboardStyle = TvKeyboardStyle::native;
        bool popRouteOnSubmit = false;
        std::function<void(const QString&)> onSubmitted;
        std::function<void(bool)> onKeyboardVisibilityChanged;
    };

    explicit CustomTVTextFieldState(Config config, Clock& clock = defaultClock(), QObject* parent = nullptr);
    ~CustomTVTextFieldState() override;

    // Closes the keyboard of the field that reported visible last; false when none is open.
    static bool closeTopKeyboard();
    static int openKeyboardCount();

    const QString& text() const { return text_; }
    void setText(const QString& text);
    bool isFocused() const { return focused_; }
    void setFocused(bool focused);
    // The configured style changed (the user's keyboard-style preference).
    void setKeyboardStyle(TvKeyboardStyle style);
    // What the field holds and is for; taken by the next keyboard that opens.
    void setFieldKind(TextFieldType fieldType, InputPurpose purpose);
    // Entries the keyboard offers as chips (recent names); taken by the next keyboard that opens.
    void setRecentEntries(QStringList entries) { config_.recentEntries = std::move(entries); }
    const QStringList& recentEntries() const { return config_.recentEntries; }
    void setOnSubmitted(std::function<void(const QString&)> onSubmitted) { config_.onSubmitted = std::move(onSubmitted); }
    void setOnKeyboardVisibilityChanged(std::function<void(bool)> callback)
    {
        config_.onKeyboardVisibilityChanged = std::move(callback);
    }

    Q_INVOKABLE void openKeyboard();
    Q_INVOKABLE void closeKeyboard(bool submit = true);
    Q_INVOKABLE void switchToSystemKeyboard();
    // Validates the text, shows the message under the field and returns it (empty: valid).
    Q_INVOKABLE QString validate();
    static std::optional<QString> validateText(const QString& text, TextFieldType type);

    // The hidden platform text field reports: focus lost, arrow up or down (leaves system input;
    // the key stays unhandled, so focus moves on), submit.
    Q_INVOKABLE void systemInputFocusLost();
    Q_INVOKABLE bool systemInputKey(int key);
    Q_INVOKABLE void submitSystemInput(const QString& text);

    bool overlayShowing() const { return overlayShowing_; }
    bool systemInputActive() const { return systemInputActive_; }
    bool isKeyboardVisible() const { return controller_.isVisible() || systemInputActive_; }
    bool active() const { return focused_ || controller_.isVisible() || systemInputActive_; }
    bool cursorShown() const { return controller_.isVisible() || systemInputActive_; }
    // The keyboard's cursor while it is shown, else the end of the text.
    int displayCursorPosition() const;
    std::optional<QString> errorText() const { return errorText_; }
    QString errorTextOrEmpty() const { return errorText_.value_or(QString()); }
    bool obscured() const { return config_.fieldType == TextFieldType::password; }
    int purposeIndex() const { return static_cast<int>(config_.purpose); }
    KeyboardController& controller() { return controller_; }
    TvKeyboardStyle keyboardStyle() const { return controller_.style(); }
    CustomKeyboardState* keyboard() const { return keyboard_.get(); }
    QObject* keyboardObject() const { return keyboard_.get(); }

signals:
    void textChanged();
    void stateChanged();
    // The overlay opened or closed (its keyboard was created or released).
    void overlayChanged();
    // The owner pops the route that holds the field (popRouteOnSubmit, after a submit).
    void popRouteRequested();
    // The overlay closed: the QML field gives focus back.
    void overlayClosed();

private:
    void onKeyboardStateChanged();
    void onHide(bool submit);
    void showOverlay();
    void deactivateSystemInput();
    void notifyVisibilityChanged();
    void closeFromHandle();

    Config config_;
    Clock& clock_;
    KeyboardController controller_;
    std::unique_ptr<CustomKeyboardState> keyboard_;
    // A closed overlay's keyboard waiting for its deferred deletion; it goes with the field at
    // the latest, since it refers to the field's controller.
    QPointer<CustomKeyboardState> retiring_;
    QString text_;
    bool focused_ = false;
    bool overlayShowing_ = false;
    bool systemInputActive_ = false;
    std::optional<QString> errorText_;
};

} // namespace orvane
