#pragma once
// Theme (QML singleton of Orvane.Design): what every screen draws with. It exposes the active
// theme's colour roles, the interface theme's component colours and text styles, the radii,
// the glass policy and the vibrance filter, and refreshes them whenever the registry's active
// theme, the glass settings or the vibrance filter change.
//
//   import Orvane.Design
//   Rectangle { color: Theme.colors.surface; radius: Theme.isPixel ? 0 : 12 }
//   Text { font.family: Theme.text.titleLarge.family; color: Theme.text.titleLarge.color }
#include "app_theme.h"
#include "fade_scale_transition.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace orvane {

class DesignTheme : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QString themeId READ themeId NOTIFY themeChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY themeChanged)
    Q_PROPERTY(bool isPixel READ isPixel NOTIFY themeChanged)
    Q_PROPERTY(bool isGlass READ isGlass NOTIFY themeChanged)
    Q_PROPERTY(bool isNeonPulse READ isNeonPulse NOTIFY themeChanged)
    Q_PROPERTY(bool transparentNavbarSurface READ transparentNavbarSurface NOTIFY themeChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily NOTIFY themeChanged)
    // Objects rather than maps: reading `Theme.colors.surface` then looks one value up instead of
    // turning the whole table into a new script object at every binding.
    Q_PROPERTY(QQmlPropertyMap* colors READ colorsObject NOTIFY themeChanged)
    Q_PROPERTY(QQmlPropertyMap* borders READ bordersObject NOTIFY themeChanged)
    Q_PROPERTY(QQmlPropertyMap* text READ textObject NOTIFY themeChanged)
    Q_PROPERTY(QVariantList navColorCycle READ navColorCycle NOTIFY themeChanged)
    Q_PROPERTY(QVariantList focusGlow READ focusGlow NOTIFY themeChanged)
    Q_PROPERTY(qreal smallRadius READ smallRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal mediumRadius READ mediumRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal largeRadius READ largeRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal extraLargeRadius READ extraLargeRadius NOTIFY themeChanged)
    Q_PROPERTY(qreal dialogRadius READ dialogRadius NOTIFY themeChanged)
    Q_PROPERTY(QString glassTier READ glassTier NOTIFY glassChanged)
    Q_PROPERTY(bool blursBackdrop READ blursBackdrop NOTIFY glassChanged)
    Q_PROPERTY(bool cheapBackdrop READ cheapBackdrop NOTIFY glassChanged)
    Q_PROPERTY(qreal paneSigma READ paneSigma NOTIFY glassChanged)
    Q_PROPERTY(bool hasVibrance READ hasVibrance NOTIFY vibranceChanged)
    Q_PROPERTY(QVariantList vibranceMatrix READ vibranceMatrix NOTIFY vibranceChanged)
    Q_PROPERTY(QVariantMap pageTransition READ pageTransition NOTIFY pageTransitionChanged)
    Q_PROPERTY(QQuickItem* backdropSource READ backdropSource WRITE setBackdropSource NOTIFY backdropSourceChanged)
public:
    static DesignTheme* instance();
    static DesignTheme* create(QQmlEngine*, QJSEngine*);

    // The interface idiom the theme is built for (the shell sets it; desktop by default).
    void setIdiom(AppUiIdiom idiom);
    const InterfaceTheme& interfaceTheme() const { return theme_; }

    QString themeId() const;
    QString displayName() const;
    bool isPixel() const;
    bool isGlass() const;
    bool isNeonPulse() const;
    bool transparentNavbarSurface() const;
    QString fontFamily() const;
    QVariantMap colors() const { return colors_; }
    QVariantMap borders() const { return borders_; }
    QVariantMap text() const { return text_; }
    QQmlPropertyMap* colorsObject() const { return colorsObject_; }
    QQmlPropertyMap* bordersObject() const { return bordersObject_; }
    QQmlPropertyMap* textObject() const { return textObject_; }
    QVariantList navColorCycle() const;
    QVariantList focusGlow() const;
    qreal smallRadius() const;
    qreal mediumRadius() const;
    qreal largeRadius() const;
    qreal extraLargeRadius() const;
    qreal dialogRadius() const;
    QString glassTier() const;
    bool blursBackdrop() const;
    bool cheapBackdrop() const;
    qreal paneSigma() const;
    bool hasVibrance() const;
    QVariantList vibranceMatrix() const;
    QVariantMap pageTransition() const;
    // The page-transition speed setting (the shell sets it; `medium` until then).
    void setPageTransitionSpeed(design::PageTransitionSpeed speed);
    QQuickItem* backdropSource() const { return backdrop_; }
    // The item glass panes blur (what lies behind them); the application shell sets it.
    void setBackdropSource(QQuickItem* item);

    Q_INVOKABLE qreal radius(qreal value) const;
    Q_INVOKABLE QVariant navColorForSlot(int slot) const;
    Q_INVOKABLE QColor readableOnFocusFill(const QColor& fill) const;
    Q_INVOKABLE qreal capSigma(qreal sigma) const;
    Q_INVOKABLE qreal decorativeSigma(qreal sigma) const;
    // capSigmaFor with a tier given by name ("liquid", "frost", "sheen", "solid").
    Q_INVOKABLE qreal capSigmaFor(const QString& tier, qreal sigma) const;
    // The sheen body colour for a pane colour.
    Q_INVOKABLE QColor sheenBody(const QColor& color) const;
    // The family a theme font name stands for.
    Q_INVOKABLE QString resolveFontFamily(const QString& family) const;

signals:
    void themeChanged();
    void glassChanged();
    void vibranceChanged();
    void backdropSourceChanged();
    void pageTransitionChanged();

private:
    DesignTheme();
    void rebuild();

    AppUiIdiom idiom_ = AppUiIdiom::macDesktop;
    InterfaceTheme theme_;
    QVariantMap colors_;
    QVariantMap borders_;
    QVariantMap text_;
    QQmlPropertyMap* colorsObject_;
    QQmlPropertyMap* bordersObject_;
    QQmlPropertyMap* textObject_;
    QPointer<QQuickItem> backdrop_;
    design::PageTransitionSpeed transitionSpeed_ = design::PageTransitionSpeed::medium;
};

// Registers the Orvane.Design QML module and the theme fonts. Call once before loading QML
// that imports Orvane.Design (the module is part of a static library).
void registerDesignQmlTypes();

} // namespace orvane
