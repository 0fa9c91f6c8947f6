#pragma once
// KeyboardController: the text, cursor, visibility and style shared by one TV text field and its
// on-screen keyboard. Every edit goes through it. Listeners (the changed() signal, connected
// directly) run first after each change; then the hook of the operation (onChanged after a
// committed edit, onHide after hide).
//
// A character, for the cursor and deletion, is one UTF-16 code unit, or a surrogate pair.
#include "keyboard_types.h"

#include <QObject>
#include <QString>

#include <functional>

namespace orvane {

class KeyboardController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(int cursorPosition READ cursorPosition NOTIFY changed)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY changed)
    Q_PROPERTY(int style READ styleIndex NOTIFY changed)
public:
    explicit KeyboardController(QObject* parent = nullptr);

    const QString& text() const { return text_; }
    int cursorPosition() const { return cursor_; }
    bool isVisible() const { return visible_; }
    TvKeyboardStyle style() const { return style_; }
    int styleIndex() const { return static_cast<int>(style_); }

    void insertText(const QString& inserted);
    void addSpace() { insertText(QStringLiteral(" ")); }
    void backspace();
    void moveCursor(int direction);
    void setText(const QString& text);
    void clear();
    void show();
    void hide(bool submit);
    void setStyle(TvKeyboardStyle style);
    void requestSystemKeyboard();

    std::function<void(const QString&)> onChanged;
    std::function<void(bool submit)> onHide;
    std::function<void()> onRequestSystemKeyboard;
    std::function<bool()> dismissPopupHandler;
    // Identifies who installed dismissPopupHandler, so that only its owner clears it.
    const void* dismissPopupOwner = nullptr;

signals:
    void changed();

private:
    int stepBefore() const;
    int stepAfter() const;
    void commit();

    QString text_;
    int cursor_ = 0;
    bool visible_ = false;
    TvKeyboardStyle style_ = TvKeyboardStyle::classic;
};

} // namespace orvane
