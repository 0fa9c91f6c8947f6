#pragma once
// The two ready-made inputs built on the TV text field, as QML types of Orvane.TvKeyboard:
//
// CredentialFieldState: the user-name or password input of the sign-in forms. On TV a D-pad field
// whose Enter or Select opens the keyboard, whose arrows move to the neighbouring fields and whose
// Back closes an open keyboard (with submit); a disabled field takes focus but opens nothing.
//
// LocalSearchFieldState: the search box that filters a library view; it reports the query text
// on every change (never for a cursor or selection change) and on TV opens the keyboard on a
// select key, leaving every other key to its owner.
//
// The owner passes the layout (tvLayout) and the user's keyboard style; the QML components
// CredentialField.qml and LocalSearchField.qml draw them for TV and desktop.
#include "tv_text_field_state.h"

#include <QtQml/qqmlregistration.h>

namespace orvane {

class CredentialFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CustomTVTextFieldState* field READ field CONSTANT)
    Q_PROPERTY(bool enabled MEMBER enabled_ NOTIFY changed)
    Q_PROPERTY(bool obscureText READ obscureText WRITE setObscureText NOTIFY changed)
    Q_PROPERTY(bool submittable MEMBER submittable_ NOTIFY changed)
    Q_PROPERTY(int keyboardStyle READ keyboardStyle WRITE setKeyboardStyle NOTIFY changed)
    // Offered as chips on the keyboard (the recent user names of a sign-in form).
    Q_PROPERTY(QStringList recentEntries READ recentEntries WRITE setRecentEntries NOTIFY changed)
public:
    enum KeyResult { Ignored = 0, Consumed = 1, FocusPrevious = 2, FocusNext = 3 };
    Q_ENUM(KeyResult)

    explicit CredentialFieldState(QObject* parent = nullptr);

    CustomTVTextFieldState* field() { return &field_; }
    bool obscureText() const { return obscure_; }
    void setObscureText(bool obscure);
    int keyboardStyle() const { return static_cast<int>(style_); }
    void setKeyboardStyle(int style);
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setSubmittable(bool submittable) { submittable_ = submittable; }
    QStringList recentEntries() const { return field_.recentEntries(); }
    void setRecentEntries(const QStringList& entries)
    {
        field_.setRecentEntries(entries);
        emit changed();
    }

    // The TV key handler (kind 0 down, 1 repeat, 2 up). Arrow up and down report where focus
    // should go when that neighbour exists.
    Q_INVOKABLE int handleKey(int kind, int key, bool hasPrevious, bool hasNext);

signals:
    void changed();
    // The user submitted (only for an enabled, submittable field).
    void submitted();
    void keyboardVisibilityChanged(bool visible);

private:
    CustomTVTextFieldState field_;
    bool enabled_ = true;
    bool obscure_ = false;
    bool submittable_ = false;
    TvKeyboardStyle style_ = TvKeyboardStyle::native;
};

class LocalSearchFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CustomTVTextFieldState* field READ field CONSTANT)
    Q_PROPERTY(int keyboardStyle READ keyboardStyle WRITE setKeyboardStyle NOTIFY changed)
    Q_PROPERTY(QString defaultHint READ defaultHint NOTIFY changed)
    Q_PROPERTY(QString clearLabel READ clearLabel NOTIFY changed)
public:
    explicit LocalSearchFieldState(QObject* parent = nullptr);

    CustomTVTextFieldState* field() { return &field_; }
    int keyboardStyle() const { return static_cast<int>(field_.keyboardStyle()); }
    void setKeyboardStyle(int style);
    QString defaultHint() const;
    QString clearLabel() const;

    // The TV key handler: a select key (down or repeat) opens the keyboard; anything else is
    // left to the owner (false).
    Q_INVOKABLE bool handleKey(int kind, int key);
    // Empties the query (the desktop clear button).
    Q_INVOKABLE void clear() { field_.setText(QString()); }

signals:
    void changed();
    // The query text changed.
    void queryChanged(const QString& text);

private:
    CustomTVTextFieldState field_;
    QString lastReported_;
};

} // namespace orvane
