#include "custom_keyboard_state.h"

#include "keyboard_controller.h"
#include "keyboard_strings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>

namespace orvane {
namespace {

std::function<void(TvKeyboardStyle)>& stylePickedHook()
{
    static std::function<void(TvKeyboardStyle)> hook;
    return hook;
}

constexpr std::chrono::milliseconds kSuggestionDebounce{280};

bool isArrow(int key)
{
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

std::optional<QString> systemClipboardText()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return std::nullopt;
    const QString text = clipboard->text();
    if (text.isNull())
        return std::nullopt;
    return text;
}

// Trailing line breaks go; every other run of line breaks becomes one space.
QString pastedText(QString text)
{
    static const QRegularExpression trailing(QStringLiteral("[\\r\\n]+$"));
    static const QRegularExpression inner(QStringLiteral("[\\r\\n]+"));
    text.remove(trailing);
    text.replace(inner, QStringLiteral(" "));
    return text;
}

} // namespace

bool isKeyboardSelectKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

bool isKeyboardBackKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Exit || key == Qt::Key_Back;
}

CustomKeyboardState::CustomKeyboardState(KeyboardController& controller, Params params, Clock& clock, QObject* parent)
    : QObject(parent), controller_(controller), params_(std::move(params)), clock_(clock)
{
    clipboardText = systemClipboardText;
    activeType_ = params_.keyboardType;
    selectedCol_ = homeCol();
    controller_.dismissPopupHandler = [this] { return dismissPopup(); };
    controller_.dismissPopupOwner = this;
    lastText_ = controller_.text();
    connect(&controller_, &KeyboardController::changed, this, &CustomKeyboardState::onControllerChanged);
    refreshSearchSuggestions(true);
}

CustomKeyboardState::~CustomKeyboardState()
{
    selectHoldPending_ = false;
    alternates_.reset();
    suggestionTimer_.cancel();
    disconnect(&controller_, nullptr, this, nullptr);
    if (controller_.dismissPopupOwner == this) {
        controller_.dismissPopupHandler = nullptr;
        controller_.dismissPopupOwner = nullptr;
    }
}

void CustomKeyboardState::setStylePickedHook(std::function<void(TvKeyboardStyle)> hook)
{
    stylePickedHook() = std::move(hook);
}

void CustomKeyboardState::updateParams(Params params)
{
    const bool typeChanged = params.keyboardType != params_.keyboardType;
    const bool chipsSourceChanged = params.purpose != params_.purpose || params.fetchId != params_.fetchId ||
                                    params.recentEntries != params_.recentEntries ||
                                    static_cast<bool>(params.fetchSuggestions) != static_cast<bool>(params_.fetchSuggestions);
    params_ = std::move(params);
    if (typeChanged) {
        activeType_ = params_.keyboardType;
        resetSelection();
    }
    if (chipsSourceChanged) {
        refreshSearchSuggestions(true);
        dropChipRowWhenEmpty();
    }
    notify();
}

void CustomKeyboardState::setLocale(const std::optional<QLocale>& locale)
{
    const KeyboardLayoutVariant variant = KeyboardLayouts::variantForLocale(locale);
    if (variant == variant_)
        return;
    variant_ = variant;
    resetSelection();
    notify();
}

void CustomKeyboardState::setLocaleName(const QString& name)
{
    setLocale(name.isEmpty() ? std::nullopt : std::optional<QLocale>(QLocale(name)));
}

// --- Derived values ---

TvKeyboardStyle CustomKeyboardState::style() const
{
    return controller_.style();
}

bool CustomKeyboardState::isDocked() const
{
    return style() == TvKeyboardStyle::docked;
}

int CustomKeyboardState::homeCol() const
{
    return KeyboardLayouts::homeColumn(style(), params_.purpose);
}

const KeyLayout& CustomKeyboardState::currentLayout() const
{
    return KeyboardLayouts::current({params_.purpose, style(), activeType_, shift_, variant_});
}

QString CustomKeyboardState::selectedKey() const
{
    if (selectedRow_ < 0)
        return {};
    const KeyLayout& layout = currentLayout();
    if (selectedRow_ >= layout.size())
        return {};
    const QStringList& row = layout.at(selectedRow_);
    if (selectedCol_ < 0 || selectedCol_ >= row.size())
        return {};
    return row.at(selectedCol_);
}

bool CustomKeyboardState::selectedKeyRepeats() const
{
    const QString key = selectedKey();
    return key == QLatin1String("BACKSPACE") || key == QLatin1String("CURSORL") || key == QLatin1String("CURSORR");
}

QString CustomKeyboardState::activeMode() const
{
    if (activeType_ == KeyboardType::numeric)
        return QStringLiteral("MODE_NUM");
    return shift_ ? QStringLiteral("MODE_UPPER") : QStringLiteral("MODE_LOWER");
}

QList<KeyboardChip> CustomKeyboardState::contextChips() const
{
    return contextKeyboardChips(params_.purpose, controller_.text(), searchSuggestions_, params_.recentEntries);
}

QString CustomKeyboardState::doneLabel() const
{
    return params_.purpose == InputPurpose::search ? keyboardStrings().search : keyboardStrings().done;
}

bool CustomKeyboardState::isVisible() const
{
    return controller_.isVisible();
}

QString CustomKeyboardState::text() const
{
    return controller_.text();
}

int CustomKeyboardState::cursorPosition() const
{
    return controller_.cursorPosition();
}

QVariantList CustomKeyboardState::layoutForQml() const
{
    QVariantList rows;
    for (const QStringList& row : currentLayout())
        rows << QVariant(row);
    return rows;
}

QVariantList CustomKeyboardState::chipsForQml() const
{
    QVariantList out;
    for (const KeyboardChip& chip : contextChips()) {
        out << QVariantMap{{QStringLiteral("label"), chip.label},
                           {QStringLiteral("value"), chip.value},
                           {QStringLiteral("submitOnTap"), chip.submitOnTap},
                           {QStringLiteral("replaceOnTap"), chip.replaceOnTap}};
    }
    return out;
}

QVariantMap CustomKeyboardState::stringsForQml() const
{
    return keyboardStrings().toMap();
}

// --- Actions ---

void CustomKeyboardState::onAction()
{
    if (selectedRow_ < 0) {
        const QList<KeyboardChip> chips = contextChips();
        if (chips.isEmpty())
            return;
        const KeyboardChip chip = chips.at(std::clamp(selectedChip_, 0, static_cast<int>(chips.size()) - 1));
        if (chip.submitOnTap || chip.replaceOnTap)
            controller_.setText(chip.value);
        else
            controller_.insertText(chip.value);
        if (chip.submitOnTap)
            controller_.hide(true);
        return;
    }
    const QString token = selectedKey();
    if (token == QLatin1String("BACKSPACE")) {
        controller_.backspace();
    } else if (token == QLatin1String("SPACE")) {
        controller_.addSpace();
    } else if (token == QLatin1String("SHIFT")) {
        shift_ = !shift_;
        notify();
    } else if (token == QLatin1String("CURSORL")) {
        controller_.moveCursor(-1);
    } else if (token == QLatin1String("CURSORR")) {
        controller_.moveCursor(1);
    } else if (token == QLatin1String("PASTE")) {
        pasteFromClipboard();
    } else if (token == QLatin1String("DONE")) {
        controller_.hide(true);
    } else if (token == QLatin1String("123") || token == QLatin1String("ABC")) {
        switchType();
    } else if (token.startsWith(QLatin1String("MODE_"))) {
        activeType_ = token == QLatin1String("MODE_NUM") ? KeyboardType::numeric : KeyboardType::alphabetic;
        shift_ = token == QLatin1String("MODE_UPPER");
        notify();
    } else if (token == QLatin1String("IME")) {
        stylePickerIndex_ = styleIndex();
        notify();
    } else if (!token.isEmpty()) {
        controller_.insertText(token);
    }
}

void CustomKeyboardState::tapKey(int row, int col)
{
    selectedRow_ = row;
    selectedCol_ = col;
    notify();
    onAction();
}

void CustomKeyboardState::longPressKey(int row, int col)
{
    selectedRow_ = row;
    selectedCol_ = col;
    notify();
    const QString token = selectedKey();
    if (token == QLatin1String("BACKSPACE"))
        controller_.clear();
    else
        openAlternatesForKey(token);
}

void CustomKeyboardState::tapChip(int index)
{
    selectedRow_ = -1;
    selectedChip_ = index;
    notify();
    onAction();
}

void CustomKeyboardState::tapAlternate(int index)
{
    alternateIndex_ = index;
    commitAlternateSelection();
}

void CustomKeyboardState::pickStyle(int styleIndex)
{
    const auto picked = static_cast<TvKeyboardStyle>(std::clamp(styleIndex, 0, 3));
    stylePickerIndex_.reset();
    if (stylePickedHook())
        stylePickedHook()(picked);
    controller_.setStyle(picked);
    if (picked == TvKeyboardStyle::native)
        controller_.requestSystemKeyboard();
    else
        resetSelection();
    notify();
}

void CustomKeyboardState::submitAndClose()
{
    controller_.hide(true);
}

bool CustomKeyboardState::openAlternatesForKey(const QString& token)
{
    const QStringList& entry = KeyboardLayouts::alternatesFor(token);
    if (entry.isEmpty())
        return false;
    alternates_ = entry;
    alternateIndex_ = 0;
    alternatesHeld_ = true;
    notify();
    return true;
}

void CustomKeyboardState::commitAlternateSelection()
{
    if (!alternates_ || alternates_->isEmpty())
        return;
    const QString chosen = alternates_->value(std::clamp(alternateIndex_, 0, static_cast<int>(alternates_->size()) - 1));
    controller_.insertText(chosen);
    dismissAlternates();
}

void CustomKeyboardState::dismissAlternates()
{
    alternates_.reset();
    alternateIndex_ = 0;
    alternatesHeld_ = false;
    notify();
}

void CustomKeyboardState::switchType()
{
    activeType_ = activeType_ == KeyboardType::alphabetic ? KeyboardType::numeric : KeyboardType::alphabetic;
    shift_ = false;
    dismissAlternates();
    resetSelection();
}

void CustomKeyboardState::resetSelection()
{
    selectedRow_ = 0;
    selectedCol_ = homeCol();
    selectedChip_ = 0;
    notify();
}

void CustomKeyboardState::pasteFromClipboard()
{
    if (!clipboardText)
        return;
    const std::optional<QString> read = clipboardText();
    if (!read || read->isEmpty())
        return;
    const QString text = pastedText(*read);
    if (!text.isEmpty())
        controller_.insertText(text);
}

bool CustomKeyboardState::dismissPopup()
{
    if (stylePickerIndex_) {
        stylePickerIndex_.reset();
    } else if (alternates_) {
        alternates_.reset();
        alternateIndex_ = 0;
        alternatesHeld_ = false;
    } else {
        return false;
    }
    swallowNextBack_ = true;
    notify();
    return true;
}

// --- Key events ---

bool CustomKeyboardState::handleKeyFromQml(int kind, int key, const QString& text)
{
    return handleKey({static_cast<KeyboardKeyEvent::Kind>(std::clamp(kind, 0, 2)), key, text});
}

bool CustomKeyboardState::handleKey(const KeyboardKeyEvent& event)
{
    if (event.kind == KeyboardKeyEvent::Down && swallowNextBack_) {
        swallowNextBack_ = false;
        if (isKeyboardBackKey(event.key))
            return true;
    }
    if (stylePickerIndex_)
        return handleStylePicker(event);
    if (!alternates_)
        return handleWithoutPopup(event);
    return handleWithAlternates(event);
}

bool CustomKeyboardState::handleStylePicker(const KeyboardKeyEvent& event)
{
    if (event.kind == KeyboardKeyEvent::Up)
        return true;
    const int key = event.key;
    if (key == Qt::Key_Up || key == Qt::Key_Left) {
        stylePickerIndex_ = std::max(0, *stylePickerIndex_ - 1);
        notify();
    } else if (key == Qt::Key_Down || key == Qt::Key_Right) {
        stylePickerIndex_ = std::min(3, *stylePickerIndex_ + 1);
        notify();
    } else if (isKeyboardSelectKey(key)) {
        if (event.kind == KeyboardKeyEvent::Down)
            pickStyle(*stylePickerIndex_);
    } else if (isKeyboardBackKey(key)) {
        stylePickerIndex_.reset();
        notify();
    }
    return true;
}

bool CustomKeyboardState::handleWithoutPopup(const KeyboardKeyEvent& event)
{
    const int key = event.key;
    if (event.kind == KeyboardKeyEvent::Up) {
        if (isKeyboardBackKey(key))
            return true;
        if (isKeyboardSelectKey(key)) {
            finishSelectHold();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Backspace) {
        controller_.backspace();
        return true;
    }
    if (isKeyboardSelectKey(key)) {
        if (event.kind == KeyboardKeyEvent::Down) {
            startSelectHold();
        } else if (selectHoldPending_ && selectedRow_ >= 0) {
            selectHoldPending_ = false;
            openAlternatesForKey(selectedKey());
        } else if (selectedRow_ >= 0 && selectedKeyRepeats()) {
            onAction();
        }
        return true;
    }
    if (isArrow(key)) {
        if (key == Qt::Key_Up)
            onMove(-1, 0);
        else if (key == Qt::Key_Down)
            onMove(1, 0);
        else if (key == Qt::Key_Left)
            onMove(0, -1);
        else
            onMove(0, 1);
        return true;
    }
    if (isKeyboardBackKey(key)) {
        selectHoldPending_ = false;
        controller_.hide(false);
        return true;
    }
    if (event.text.isEmpty())
        return false;
    const ushort first = event.text.at(0).unicode();
    if ((first >= 32 && first <= 126) || first >= 128) {
        controller_.insertText(event.text);
        return true;
    }
    return false;
}

bool CustomKeyboardState::handleWithAlternates(const KeyboardKeyEvent& event)
{
    const int key = event.key;
    if (event.kind == KeyboardKeyEvent::Up) {
        if (isKeyboardSelectKey(key)) {
            alternatesHeld_ = false;
            return true;
        }
        return isKeyboardBackKey(key);
    }
    if (key == Qt::Key_Left || key == Qt::Key_Up) {
        handleAlternateMove(-1);
    } else if (key == Qt::Key_Right || key == Qt::Key_Down) {
        handleAlternateMove(1);
    } else if (isKeyboardSelectKey(key)) {
        if (!alternatesHeld_)
            commitAlternateSelection();
    } else if (isKeyboardBackKey(key)) {
        dismissAlternates();
    }
    return true;
}

void CustomKeyboardState::startSelectHold()
{
    if (selectedRow_ >= 0 && !KeyboardLayouts::alternatesFor(selectedKey()).isEmpty()) {
        selectHoldPending_ = true;
        return;
    }
    onAction();
}

void CustomKeyboardState::finishSelectHold()
{
    if (!selectHoldPending_)
        return;
    selectHoldPending_ = false;
    onAction();
}

void CustomKeyboardState::handleAlternateMove(int step)
{
    if (!alternates_ || alternates_->isEmpty())
        return;
    const int count = static_cast<int>(alternates_->size());
    alternateIndex_ = ((alternateIndex_ + step) % count + count) % count;
    notify();
}

void CustomKeyboardState::onMove(int dr, int dc)
{
    const KeyLayout& layout = currentLayout();
    const int chipCount = static_cast<int>(contextChips().size());
    if (selectedRow_ < 0) {
        if (dr == 1) {
            selectedRow_ = 0;
            selectedCol_ = std::clamp(selectedCol_, 0, static_cast<int>(layout.at(0).size()) - 1);
        } else if (dc != 0 && chipCount > 0) {
            selectedChip_ = ((selectedChip_ + dc) % chipCount + chipCount) % chipCount;
        }
        notify();
        return;
    }
    const int rows = static_cast<int>(layout.size());
    const int row = std::clamp(selectedRow_, 0, rows - 1);
    const int col = std::clamp(selectedCol_, 0, static_cast<int>(layout.at(row).size()) - 1);
    const QString current = layout.at(row).at(col);
    if (dr != 0) {
        int r = row;
        while (true) {
            r += dr;
            if (r < 0 || r >= rows)
                break;
            const QStringList& next = layout.at(r);
            if (next.at(std::min(col, static_cast<int>(next.size()) - 1)) != current)
                break;
        }
        if (r < 0 && chipCount > 0) {
            selectedRow_ = -1;
            selectedChip_ = std::clamp(selectedChip_, 0, chipCount - 1);
            notify();
            return;
        }
        r = std::clamp(r, 0, rows - 1);
        selectedRow_ = r;
        selectedCol_ = std::min(col, static_cast<int>(layout.at(r).size()) - 1);
    } else if (dc != 0) {
        const QStringList& keys = layout.at(row);
        const int n = static_cast<int>(keys.size());
        int c = col;
        do {
            c = ((c + dc) % n + n) % n;
        } while (keys.at(c) == current && c != col);
        selectedRow_ = row;
        selectedCol_ = c;
    }
    notify();
}

// --- Chips and suggestions ---

void CustomKeyboardState::dropChipRowWhenEmpty()
{
    if (selectedRow_ < 0 && contextChips().isEmpty()) {
        selectedRow_ = 0;
        notify();
    }
}

void CustomKeyboardState::onControllerChanged()
{
    const QString text = controller_.text();
    if (text != lastText_) {
        lastText_ = text;
        refreshSearchSuggestions(false);
        dropChipRowWhenEmpty();
    }
    fixChipSelection();
    notify();
}

void CustomKeyboardState::fixChipSelection()
{
    // The chip selection follows the chips whenever they may have changed.
    if (selectedRow_ >= 0)
        return;
    const int count = static_cast<int>(contextChips().size());
    if (count == 0)
        selectedRow_ = 0;
    else if (selectedChip_ >= count)
        selectedChip_ = count - 1;
}

void CustomKeyboardState::refreshSearchSuggestions(bool immediate)
{
    if (params_.purpose != InputPurpose::search || !params_.fetchSuggestions) {
        suggestionTimer_.cancel();
        ++suggestionGeneration_;
        if (!searchSuggestions_.isEmpty()) {
            searchSuggestions_.clear();
            notify();
        }
        return;
    }
    const QString query = controller_.text().trimmed();
    if (query.isEmpty()) {
        ++suggestionGeneration_;
        if (!searchSuggestions_.isEmpty()) {
            searchSuggestions_.clear();
            notify();
        }
        suggestionTimer_.cancel();
        return;
    }
    suggestionTimer_.cancel();
    if (immediate)
        runFetch(query);
    else
        suggestionTimer_ = clock_.schedule(kSuggestionDebounce, this, [this, query] { runFetch(query); });
}

void CustomKeyboardState::runFetch(const QString& query)
{
    fetch(query, ++suggestionGeneration_);
}

QCoro::Task<void> CustomKeyboardState::fetch(QString query, int generation)
{
    QPointer<CustomKeyboardState> self(this);
    SuggestionFetch fetchSuggestions = params_.fetchSuggestions;
    std::optional<QStringList> result;
    try {
        result = co_await fetchSuggestions(query);
    } catch (...) {
        result.reset();
    }
    if (!self || suggestionGeneration_ != generation)
        co_return;
    searchSuggestions_ = result ? filterSearchEntries(*result, query) : QStringList();
    fixChipSelection();
    notify();
}

} // namespace orvane
