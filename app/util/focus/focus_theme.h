#pragma once
// FocusTheme (QML singleton of Orvane.Focus): the colour rules of the focus look. The ring
// colour follows the user's focus colour ("focus_color"), except under the "neon_pulse" theme,
// whose own focus-border colour always wins; the solid style fills with the theme's onSurface
// and draws its content in a readable foreground. Read from the active theme on every call.
//
//   Rectangle { border.color: FocusTheme.focusColor; border.width: FocusTheme.borderWidth }
#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

class QQmlEngine;
class QJSEngine;

namespace orvane {

class UserPreferences;

class FocusTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor focusColor READ focusColor NOTIFY changed)
    Q_PROPERTY(qreal borderWidth READ borderWidth NOTIFY changed)
    Q_PROPERTY(QColor solidFill READ solidFill NOTIFY changed)
    Q_PROPERTY(QColor solidFocusForeground READ solidFocusForeground NOTIFY changed)
    Q_PROPERTY(bool cardFocusExpansion READ cardFocusExpansion NOTIFY changed)
    Q_PROPERTY(bool appleStyleActive READ appleStyleActive NOTIFY changed)
    Q_PROPERTY(bool glassLookActive READ glassLookActive NOTIFY changed)
    // Navigation scroll animations ("pref_navigation_animation_speed"; 150 ms until bound) and
    // the modern card open and close transition ("pref_modern_card_transition_speed").
    Q_PROPERTY(int navigationAnimationMs READ navigationAnimationMs NOTIFY changed)
    Q_PROPERTY(int cardTransitionMs READ cardTransitionMs NOTIFY changed)
public:
    static FocusTheme* instance();
    static FocusTheme* create(QQmlEngine*, QJSEngine*);

    QColor focusColor() const;
    qreal borderWidth() const;
    QColor solidFill() const;
    // Black at 87 % on a light onSurface, white on a dark one.
    QColor solidFocusForeground() const;
    bool cardFocusExpansion() const { return cardFocusExpansion_; }
    int navigationAnimationMs() const { return navigationMs_; }
    int cardTransitionMs() const { return cardTransitionMs_; }
    void setAnimationDurations(int navigationMs, int cardTransitionMs);
    // The glass look: a glass theme, or any idiom but Material.
    bool glassLookActive() const;
    // The Apple-style halo: the glass look, except on the phone layout outside the TV layout.
    bool appleStyleActive() const;
    // The shell tells the layout and the interface idiom (desktop and macDesktop by default).
    void setLayout(bool tv, bool phone);
    // The design system's AppUiIdiom is not named here: its header clashes with the settings'
    // AppTheme enumeration. Only whether the idiom is Material matters.
    void setMaterialIdiom(bool material);

    // The user's focus colour as an ARGB value (opaque white until set).
    void setUserFocusColor(std::uint32_t argb);
    void setCardFocusExpansion(bool value);
    // Follows "focus_color" and "pref_card_focus_expansion"; the preferences must outlive the theme.
    void bindPreferences(UserPreferences& preferences);

    // `color` when valid, else white in the Apple style, else the theme's accent.
    Q_INVOKABLE QColor resolveColor(const QColor& color) const;

    static QColor fromArgb(std::uint32_t argb);
    // The scale of a pressed element: (growth + longer side) / longer side within 1 .. 1.3;
    // 1 before it has a size.
    Q_INVOKABLE static qreal pressedScale(qreal width, qreal height, qreal growth);

signals:
    void changed();

private:
    FocusTheme();
    std::uint32_t userColor_ = 0xFFFFFFFF;
    bool cardFocusExpansion_ = true;
    int navigationMs_ = 150;
    int cardTransitionMs_ = 180;
    bool tv_ = false;
    bool phone_ = false;
    bool material_ = false;
};

} // namespace orvane
