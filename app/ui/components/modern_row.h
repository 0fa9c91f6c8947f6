#pragma once
// Modern (v2) card rows: the expansion bookkeeping of a row's cards (which card is tapped open,
// hovered or has focus at rest), and the measures of an expanded card: the opacity of the poster
// left under its landscape image and the width its details may draw across.
//
//   ModernCardExpansion lives as long as the screen that owns the rows; QML reads its three keys
//   (an empty text is "no card") and asks isExpanded() again whenever `changed` fires.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <orvane_core/clock.h>

namespace orvane {

class ModernCardExpansion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the screen that shows modern rows")
    Q_PROPERTY(QString tappedKey READ tappedKey NOTIFY changed)
    Q_PROPERTY(QString hoveredKey READ hoveredKey NOTIFY changed)
    Q_PROPERTY(QString settledKey READ settledKey NOTIFY changed)

public:
    // Focus has come to rest on a card once it stayed there this long.
    static constexpr Clock::Duration kSettleDelay{70};

    explicit ModernCardExpansion(Clock& clock, QObject* parent = nullptr);

    QString tappedKey() const { return tapped_; }
    QString hoveredKey() const { return hovered_; }
    QString settledKey() const { return settled_; }

    // Focus reached `key`: cancels a pending settle, then settles after kSettleDelay when
    // deferred, else at once.
    Q_INVOKABLE void settle(const QString& key, bool deferred);
    Q_INVOKABLE bool isExpanded(const QString& key, bool deferred, bool focused, bool tapMode) const;
    // A tap in tap mode: the second tap on the open card clears it and answers true (open the
    // item); any other tap opens this card, clears the hover and answers false.
    Q_INVOKABLE bool tapToOpen(const QString& key);
    Q_INVOKABLE void clearPointer();
    Q_INVOKABLE void hover(const QString& key);
    // The pointer left `key`: clears the hover when it is that card's.
    Q_INVOKABLE void unhover(const QString& key);

signals:
    void changed();

private:
    void set(QString& field, const QString& value);

    Clock& clock_;
    QString tapped_;
    QString hovered_;
    QString settled_;
    ScopedTimer settleTimer_;
};

// Opacity of the poster under an expanding card at expansion t (0 collapsed, 1 open).
double modernPosterOpacity(double t);

struct ModernDetailsWidthInput {
    bool attached = false;    // the row's list has a position
    double viewport = 0;      // V
    double offset = 0;        // the list's present scroll offset
    bool hovered = false;
    int index = 0;
    int count = 0;
    double expandedWidth = 0;
    double itemExtent = 0;
    double spacing = 0;
    double leading = 0;
    double maximumWidth = 0;
    double trailing = 0;
    bool tv = false;
};

// The width an expanded card's details may draw across: from the card's left edge to the row's
// right edge (less the trailing inset), measured at the present offset for a hovered card and at
// the offset the row will rest at for a focused one; at most twice the expanded width off TV.
double modernDetailsWidth(const ModernDetailsWidthInput& in);

} // namespace orvane
