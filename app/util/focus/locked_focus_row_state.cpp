#include "locked_focus_row_state.h"

#include "hub_focus_memory.h"
#include "key_event_utils.h"
#include "row_focus_coordinator.h"

#include <QAbstractItemModel>
#include <QJSValue>
#include <QMetaProperty>
#include <QQuickItem>

#include <algorithm>

namespace orvane {

LockedFocusRowState::LockedFocusRowState(QObject* parent) : QObject(parent), clock_(&defaultClock()) {}

LockedFocusRowState::~LockedFocusRowState()
{
    QObject::disconnect(focusConnection_);
    for (const auto& c : modelConnections_)
        QObject::disconnect(c);
}

void LockedFocusRowState::setModel(const QVariant& model)
{
    for (const auto& c : modelConnections_)
        QObject::disconnect(c);
    modelConnections_.clear();
    model_ = model;
    modelObject_ = model.value<QObject*>();
    if (auto* items = qobject_cast<QAbstractItemModel*>(modelObject_)) {
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            modelConnections_ << connect(items, signal, this, &LockedFocusRowState::countFromModel);
        modelConnections_ << connect(items, &QAbstractItemModel::modelReset, this, &LockedFocusRowState::countFromModel);
        modelConnections_ << connect(items, &QAbstractItemModel::layoutChanged, this,
                                     &LockedFocusRowState::countFromModel);
    } else if (modelObject_) {
        // ListModel, DelegateModel, ObjectModel: their `count` property.
        const QMetaObject* meta = modelObject_->metaObject();
        const int at = meta->indexOfProperty("count");
        if (at >= 0 && meta->property(at).hasNotifySignal()) {
            const int slot = metaObject()->indexOfSlot("countFromModel()");
            modelConnections_ << QMetaObject::connect(modelObject_, meta->property(at).notifySignalIndex(), this, slot);
        }
    }
    countFromModel();
    emit modelChanged();
}

void LockedFocusRowState::countFromModel()
{
    if (auto* items = qobject_cast<QAbstractItemModel*>(modelObject_)) {
        setCount(items->rowCount());
        return;
    }
    if (modelObject_) {
        setCount(modelObject_->property("count").toInt());
        return;
    }
    QVariant value = model_;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        setCount(value.value<QJSValue>().property(QStringLiteral("length")).toInt());
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        setCount(value.toInt());
        return;
    default:
        break;
    }
    if (value.canConvert<QVariantList>()) {
        setCount(static_cast<int>(value.toList().size()));
        return;
    }
    setCount(0);
}

void LockedFocusRowState::setHubKey(const QString& key)
{
    if (key == hubKey_)
        return;
    hubKey_ = key;
    emit hubKeyChanged();
    const int remembered = HubFocusMemory::getForHub(hubKey_, count_);
    if (remembered != focusedIndex_) {
        if (glide_)
            glide_->jumpTo(remembered);
        focusedIndex_ = remembered;
        emit focusedIndexChanged();
    }
}

void LockedFocusRowState::setCount(int count)
{
    count = std::max(0, count);
    if (count == count_)
        return;
    const bool wasEmpty = count_ == 0;
    count_ = count;
    emit countChanged();
    // An empty row takes the remembered index once its items arrive.
    const int wanted = wasEmpty ? HubFocusMemory::getForHub(hubKey_, count_) : focusedIndex_;
    const int clamped = std::clamp(wanted, 0, std::max(0, count_ - 1));
    if (clamped != focusedIndex_) {
        if (glide_)
            glide_->jumpTo(clamped);
        focusedIndex_ = clamped;
        emit focusedIndexChanged();
    }
}

void LockedFocusRowState::setHasContextMenu(bool value)
{
    if (value == hasContextMenu_)
        return;
    hasContextMenu_ = value;
    emit hasContextMenuChanged();
}

void LockedFocusRowState::setRightToLeft(bool value)
{
    if (value == rightToLeft_)
        return;
    rightToLeft_ = value;
    emit rightToLeftChanged();
}

QQuickItem* LockedFocusRowState::focusItem() const { return focusItem_; }

void LockedFocusRowState::setFocusItem(QQuickItem* item)
{
    if (item == focusItem_)
        return;
    QObject::disconnect(focusConnection_);
    focusItem_ = item;
    if (item) {
        focusConnection_ = connect(item, &QQuickItem::activeFocusChanged, this,
                                   [this](bool focused) { setHasRowFocus(focused); });
        setHasRowFocus(item->hasActiveFocus());
    }
    emit focusItemChanged();
}

RowFocusCoordinator* LockedFocusRowState::coordinator() const { return coordinator_; }

void LockedFocusRowState::setCoordinator(RowFocusCoordinator* coordinator)
{
    if (coordinator == coordinator_)
        return;
    coordinator_ = coordinator;
    emit coordinatorChanged();
}

RowGlide* LockedFocusRowState::glide() const { return glide_; }

void LockedFocusRowState::setGlide(RowGlide* glide)
{
    if (glide == glide_)
        return;
    glide_ = glide;
    if (glide) {
        glide->jumpTo(focusedIndex_);
        glide->setFocused(hasRowFocus_);
    } else {
        glideTicker_.cancel();
    }
    emit glideChanged();
}

void LockedFocusRowState::setGeometry(qreal itemExtent, qreal spacing, qreal leadingPadding, qreal maxScroll)
{
    itemExtent_ = itemExtent;
    spacing_ = spacing;
    leadingPadding_ = leadingPadding;
    maxScroll_ = maxScroll;
    emit geometryChanged();
}

qreal LockedFocusRowState::glideOffset() const
{
    return glide_ ? glide_->scrollOffset(leadingPadding_, itemExtent_ + spacing_) : 0.0;
}

void LockedFocusRowState::scrollToIndex(int index)
{
    if (glide_) {
        glide_->setTargetIndex(index);
        runGlide();
        return;
    }
    emit scrollRequested(index);
}

void LockedFocusRowState::runGlide()
{
    if (!glide_ || glideTicker_.isActive())
        return;
    // The simulation starts exactly where the list is (a wheel may have moved it).
    glide_->catchUp(currentScroll_ - glideOffset());
    lastTick_ = clock_->now();
    glideTicker_ = clock_->scheduleRepeating(kGlideFrame, this, [this] { glideTick(); });
}

void LockedFocusRowState::glideTick()
{
    if (!glide_) {
        glideTicker_.cancel();
        return;
    }
    const auto now = clock_->now();
    const double dt = std::clamp(std::chrono::duration<double>(now - lastTick_).count(), 0.0, 0.05);
    lastTick_ = now;
    const bool moving = glide_->tick(dt);
    const qreal offset = std::clamp(glideOffset(), qreal(0), std::max(qreal(0), maxScroll_));
    if (offset != currentScroll_) {
        currentScroll_ = offset;
        emit scrollOffsetRequested(offset);
    }
    if (!moving)
        glideTicker_.cancel();
}

void LockedFocusRowState::setHasRowFocus(bool focused)
{
    if (focused == hasRowFocus_)
        return;
    hasRowFocus_ = focused;
    if (!focused) {
        longPress_.cancel();
        selectDown_ = false;
        longPressFired_ = false;
    }
    emit hasRowFocusChanged();
    emit rowFocusChanged(focused);
    if (glide_) {
        glide_->setFocused(focused);
        glide_->setHeld(false);
        runGlide();
    }
    if (focused) {
        scrollToIndex(focusedIndex_);
        if (focusedIndex_ < count_)
            emit itemFocused(focusedIndex_);
    }
}

void LockedFocusRowState::setFocusedIndex(int index)
{
    if (count_ < 1 || index == focusedIndex_)
        return;
    focusedIndex_ = index;
    HubFocusMemory::set(hubKey_, index);
    emit focusedIndexChanged();
    if (index >= 0 && index < count_)
        emit itemFocused(index);
}

bool LockedFocusRowState::requestFocusAt(int index)
{
    if (count_ < 1)
        return false;
    if (focusItem_ && (!focusItem_->isVisible() || !focusItem_->isEnabled()))
        return false;
    setFocusedIndex(std::clamp(index, 0, count_ - 1));
    if (glide_)
        glide_->jumpTo(focusedIndex_);
    if (focusItem_)
        focusItem_->forceActiveFocus(Qt::OtherFocusReason);
    else
        emit focusRequested();
    scrollToIndex(focusedIndex_);
    return focusItem_ ? focusItem_->hasActiveFocus() : true;
}

bool LockedFocusRowState::requestFocusFromMemory()
{
    return requestFocusAt(HubFocusMemory::getForHub(hubKey_, count_));
}

void LockedFocusRowState::focusedItemReplaced()
{
    if (hasRowFocus_ && focusedIndex_ >= 0 && focusedIndex_ < count_)
        emit itemFocused(focusedIndex_);
}

qreal LockedFocusRowState::scrollTargetFor(int index, qreal itemExtent, qreal spacing, qreal leadingPadding,
                                           qreal maxOffset)
{
    const qreal target = index * (itemExtent + spacing) + leadingPadding;
    return std::clamp(target, qreal(0), std::max(qreal(0), maxOffset));
}

bool LockedFocusRowState::handleKey(int key, bool autoRepeat, bool pressed)
{
    const auto kind = keyKindOf(pressed, autoRepeat);
    if (!kind)
        return false;
    return handleKey(key, *kind) == KeyResult::handled;
}

bool LockedFocusRowState::verticalNavigation(bool up)
{
    if (coordinator_ && coordinator_->moveVerticalFrom(this, up))
        return true;
    emit verticalNavigationRequested(up);
    return false;
}

void LockedFocusRowState::moveBy(int step)
{
    setFocusedIndex(focusedIndex_ + step);
    scrollToIndex(focusedIndex_);
}

KeyResult LockedFocusRowState::handleKey(int key, KeyKind kind)
{
    if (count_ < 1)
        return KeyResult::ignored;
    const bool inRange = focusedIndex_ >= 0 && focusedIndex_ < count_;

    if (dpad::isSelectKey(key)) {
        if (!hasContextMenu_) {
            const KeyResult r = handleOneShotSelect(key, kind, [this, inRange] {
                if (inRange)
                    emit selected(focusedIndex_);
            });
            if (r == KeyResult::handled)
                return r;
        } else {
            switch (kind) {
            case KeyKind::down:
                selectDown_ = true;
                longPressFired_ = false;
                longPress_ = clock_->schedule(kLongPress, this, [this] {
                    if (!hasRowFocus_ || focusedIndex_ < 0 || focusedIndex_ >= count_)
                        return;
                    longPressFired_ = true;
                    emit contextMenuRequested(focusedIndex_);
                });
                return KeyResult::handled;
            case KeyKind::repeat:
                return KeyResult::handled;
            case KeyKind::up:
                if (!selectDown_)
                    return KeyResult::ignored;
                selectDown_ = false;
                longPress_.cancel();
                if (longPressFired_) {
                    longPressFired_ = false;
                    return KeyResult::handled;
                }
                if (inRange)
                    emit selected(focusedIndex_);
                return KeyResult::handled;
            }
        }
    }

    if (kind == KeyKind::up) {
        if (glide_ && (dpad::isLeftKey(key) || dpad::isRightKey(key))) {
            glide_->setHeld(false);
            runGlide();
        }
        return KeyResult::ignored;
    }

    if (dpad::isUpKey(key))
        return verticalNavigation(true) ? KeyResult::handled : KeyResult::ignored;
    if (dpad::isDownKey(key))
        return verticalNavigation(false) ? KeyResult::handled : KeyResult::ignored;
    if (dpad::isContextMenuKey(key)) {
        if (!hasContextMenu_ || !inRange)
            return KeyResult::ignored;
        emit contextMenuRequested(focusedIndex_);
        return KeyResult::handled;
    }
    if (!dpad::isLeftKey(key) && !dpad::isRightKey(key))
        return KeyResult::ignored;

    const bool backwards = dpad::isLeftKey(key) != rightToLeft_;
    if (backwards && focusedIndex_ <= 0) {
        if (!rightToLeft_)
            emit leftEdge();
        return KeyResult::handled;
    }
    if (!backwards && focusedIndex_ >= count_ - 1) {
        if (rightToLeft_)
            emit leftEdge();
        return KeyResult::handled;
    }
    if (glide_)
        glide_->setHeld(kind == KeyKind::repeat);
    moveBy(backwards ? -1 : 1);
    return KeyResult::handled;
}

} // namespace orvane
