#include "tv_text_field_state.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace orvane {
namespace {

// Fields whose keyboard (either kind) is visible, the last reported one at the end.
std::vector<CustomTVTextFieldState*>& openKeyboards()
{
    static std::vector<CustomTVTextFieldState*> fields;
    return fields;
}

void dropHandle(CustomTVTextFieldState* field)
{
    auto& fields = openKeyboards();
    fields.erase(std::remove(fields.begin(), fields.end(), field), fields.end());
}

} // namespace

TvKeyboardVisibility& TvKeyboardVisibility::instance()
{
    static TvKeyboardVisibility notifier;
    return notifier;
}

void TvKeyboardVisibility::setKeyboardVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    emit isKeyboardVisibleChanged(visible);
}

CustomTVTextFieldState::CustomTVTextFieldState(Config config, Clock& clock, QObject* parent)
    : QObject(parent), config_(std::move(config)), clock_(clock)
{
    controller_.setStyle(config_.keyboardStyle);
    controller_.setText(text_);
    controller_.onChanged = [this](const QString& text) {
        if (text != text_) {
            text_ = text;
            emit textChanged();
        }
    };
    controller_.onHide = [this](bool submit) { onHide(submit); };
    controller_.onRequestSystemKeyboard = [this] { switchToSystemKeyboard(); };
    connect(&controller_, &KeyboardController::changed, this, &CustomTVTextFieldState::onKeyboardStateChanged);
}

CustomTVTextFieldState::~CustomTVTextFieldState()
{
    if (isKeyboardVisible())
        TvKeyboardVisibility::instance().setKeyboardVisible(false);
    dropHandle(this);
    disconnect(&controller_, nullptr, this, nullptr);
    // The overlay's keyboard goes with the field, so it never edits through a dead controller.
    keyboard_.reset();
    delete retiring_.data();
}

bool CustomTVTextFieldState::closeTopKeyboard()
{
    auto& fields = openKeyboards();
    if (fields.empty())
        return false;
    fields.back()->closeFromHandle();
    return true;
}

int CustomTVTextFieldState::openKeyboardCount()
{
    return static_cast<int>(openKeyboards().size());
}

void CustomTVTextFieldState::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    emit textChanged();
    emit stateChanged();
}

void CustomTVTextFieldState::setFocused(bool focused)
{
    if (focused == focused_)
        return;
    focused_ = focused;
    emit stateChanged();
}

void CustomTVTextFieldState::setKeyboardStyle(TvKeyboardStyle style)
{
    const TvKeyboardStyle previous = config_.keyboardStyle;
    if (style == previous)
        return;
    config_.keyboardStyle = style;
    controller_.setStyle(style);
    if (previous == TvKeyboardStyle::native)
        deactivateSystemInput();
}

void CustomTVTextFieldState::setFieldKind(TextFieldType fieldType, InputPurpose purpose)
{
    config_.fieldType = fieldType;
    config_.purpose = purpose;
    emit stateChanged();
}

int CustomTVTextFieldState::displayCursorPosition() const
{
    return controller_.isVisible() ? controller_.cursorPosition() : static_cast<int>(text_.size());
}

void CustomTVTextFieldState::openKeyboard()
{
    if (controller_.style() == TvKeyboardStyle::native) {
        switchToSystemKeyboard();
        return;
    }
    const bool wasShowing = overlayShowing_;
    controller_.setText(text_);
    controller_.show();
    if (!wasShowing)
        showOverlay();
}

void CustomTVTextFieldState::showOverlay()
{
    if (overlayShowing_)
        return;
    overlayShowing_ = true;
    CustomKeyboardState::Params params;
    params.keyboardType = config_.keyboardType;
    params.purpose = config_.purpose;
    params.fetchSuggestions = config_.fetchSuggestions;
    params.recentEntries = config_.recentEntries;
    params.obscureText = obscured();
    keyboard_ = std::make_unique<CustomKeyboardState>(controller_, std::move(params), clock_);
    emit overlayChanged();
    emit stateChanged();
}

void CustomTVTextFieldState::closeKeyboard(bool submit)
{
    if (controller_.isVisible())
        controller_.hide(submit);
    else
        deactivateSystemInput();
}

void CustomTVTextFieldState::onKeyboardStateChanged()
{
    if (!controller_.isVisible() && overlayShowing_) {
        overlayShowing_ = false;
        // The keyboard may be in the middle of the call that hid it: let it finish first.
        if (keyboard_) {
            delete retiring_.data();
            retiring_ = keyboard_.release();
            retiring_->deleteLater();
        }
        emit overlayChanged();
        emit overlayClosed();
    }
    emit stateChanged();
    notifyVisibilityChanged();
}

void CustomTVTextFieldState::onHide(bool submit)
{
    if (submit && config_.onSubmitted)
        config_.onSubmitted(text_);
    if (submit && config_.popRouteOnSubmit)
        emit popRouteRequested();
    notifyVisibilityChanged();
}

void CustomTVTextFieldState::switchToSystemKeyboard()
{
    if (controller_.isVisible())
        controller_.hide(false);
    if (!systemInputActive_) {
        systemInputActive_ = true;
        emit stateChanged();
    }
    notifyVisibilityChanged();
}

void CustomTVTextFieldState::deactivateSystemInput()
{
    if (!systemInputActive_)
        return;
    systemInputActive_ = false;
    emit stateChanged();
    notifyVisibilityChanged();
}

void CustomTVTextFieldState::systemInputFocusLost()
{
    deactivateSystemInput();
}

bool CustomTVTextFieldState::systemInputKey(int key)
{
    if (systemInputActive_ && (key == Qt::Key_Up || key == Qt::Key_Down))
        deactivateSystemInput();
    return false;
}

void CustomTVTextFieldState::submitSystemInput(const QString& text)
{
    deactivateSystemInput();
    if (config_.onSubmitted)
        config_.onSubmitted(text);
}

void CustomTVTextFieldState::notifyVisibilityChanged()
{
    const bool visible = isKeyboardVisible();
    TvKeyboardVisibility::instance().setKeyboardVisible(visible);
    dropHandle(this);
    if (visible)
        openKeyboards().push_back(this);
    if (config_.onKeyboardVisibilityChanged)
        config_.onKeyboardVisibilityChanged(visible);
}

void CustomTVTextFieldState::closeFromHandle()
{
    if (controller_.dismissPopupHandler && controller_.dismissPopupHandler())
        return;
    closeKeyboard(false);
}

QString CustomTVTextFieldState::validate()
{
    errorText_ = validateText(text_, config_.fieldType);
    emit stateChanged();
    return errorText_.value_or(QString());
}

std::optional<QString> CustomTVTextFieldState::validateText(const QString& raw, TextFieldType type)
{
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    switch (type) {
    case TextFieldType::email: {
        static const QRegularExpression pattern(
            QStringLiteral("^[a-zA-Z0-9.a-zA-Z0-9.!#$%&'*+-/=?^_`{|}~]+@[a-zA-Z0-9]+\\.[a-zA-Z]+"));
        if (pattern.match(text).hasMatch())
            return std::nullopt;
        return QStringLiteral("Email is invalid");
    }
    case TextFieldType::password:
        if (text.size() >= 6)
            return std::nullopt;
        return QStringLiteral("Minimum password length should be 6");
    case TextFieldType::number:
    case TextFieldType::phone: {
        bool ok = false;
        text.toDouble(&ok);
        if (ok)
            return std::nullopt;
        return QStringLiteral("Invalid number");
    }
    case TextFieldType::username:
        if (!text.contains(QLatin1Char(' ')))
            return std::nullopt;
        return QStringLiteral("Username should not contain space");
    case TextFieldType::url: {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && url.path().startsWith(QLatin1Char('/')))
            return std::nullopt;
        return QStringLiteral("Invalid URL");
    }
    case TextFieldType::other:
        break;
    }
    return std::nullopt;
}

} // namespace orvane
