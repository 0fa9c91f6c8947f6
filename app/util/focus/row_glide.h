#pragma once
// RowGlide: spring-driven scrolling of a row of modern cards (the focused card widens). Three
// critically damped springs: the scroll position in cards, the openness of the focused card and
// a catch-up offset that absorbs the difference between where the list is and where the
// simulation says it should be. The locked focus row ticks it on its clock and jumps its list to
// scrollOffset(); cards draw themselves open by openness(index).
//
// The springs' stiffness follows the longer of the two animation settings (navigation and modern
// card transition) times 1.5; a card transition of 0 makes the openness jump. QML binds them:
//   RowGlide { navigationMs: FocusTheme.navigationAnimationMs; cardTransitionMs: FocusTheme.cardTransitionMs }
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvane {

class RowGlide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal openExtent READ openExtent WRITE setOpenExtent NOTIFY openExtentChanged)
    Q_PROPERTY(qreal position READ position NOTIFY ticked)
    Q_PROPERTY(qreal opennessValue READ opennessValue NOTIFY ticked)
    Q_PROPERTY(int cardTransitionMs READ cardTransitionMs WRITE setCardTransitionMs NOTIFY durationsChanged)
    Q_PROPERTY(int navigationMs READ navigationMs WRITE setNavigationMs NOTIFY durationsChanged)
public:
    struct Spring {
        double value = 0.0;
        double velocity = 0.0;
        // Critically damped closed-form step; an infinite omega jumps to the target.
        void step(double target, double omega, double dt);
    };

    using QObject::QObject;

    qreal openExtent() const { return openExtent_; }
    void setOpenExtent(qreal extent);
    int cardTransitionMs() const { return cardMs_; }
    void setCardTransitionMs(int ms);
    int navigationMs() const { return navigationMs_; }
    void setNavigationMs(int ms);

    int targetIndex() const { return target_; }
    void setTargetIndex(int index) { target_ = index; }
    bool held() const { return held_; }
    void setHeld(bool held) { held_ = held; }
    bool focused() const { return focused_; }
    void setFocused(bool focused) { focused_ = focused; }

    qreal position() const { return position_.value; }
    qreal opennessValue() const { return openness_.value; }
    qreal catchUpValue() const { return catchUp_.value; }

    // Target and position at once, without animation.
    Q_INVOKABLE void jumpTo(int index);
    Q_INVOKABLE void catchUp(qreal offset);
    // Advances the springs by dt seconds; true while anything still moves.
    bool tick(double dt);
    Q_INVOKABLE qreal scrollOffset(qreal leading, qreal stride) const;
    Q_INVOKABLE qreal openness(int index) const;

signals:
    void openExtentChanged();
    void durationsChanged();
    void ticked();

private:
    qreal openExtent_ = 0.0;
    int cardMs_ = 180;
    int navigationMs_ = 150;
    int target_ = 0;
    bool held_ = false;
    bool focused_ = false;
    Spring position_;
    Spring openness_;
    Spring catchUp_;
};

} // namespace orvane
