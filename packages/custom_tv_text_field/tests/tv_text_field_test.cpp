// The TV text field's logic: on-screen keyboard or system input by style, the stack of open
// keyboards, submit order, validation, and clean-up when a field goes away.
#include <custom_tv_text_field/tv_text_field_state.h>

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace orvane {
namespace {

struct Field {
    QStringList events;
    std::unique_ptr<CustomTVTextFieldState> state;
    explicit Field(TvKeyboardStyle style = TvKeyboardStyle::classic, TextFieldType type = TextFieldType::other,
                   bool popRoute = false)
    {
        CustomTVTextFieldState::Config config;
        config.keyboardStyle = style;
        config.fieldType = type;
        config.popRouteOnSubmit = popRoute;
        config.onSubmitted = [this](const QString& text) {
            events << QStringLiteral("submitted:%1 overlay:%2").arg(text).arg(state->overlayShowing());
        };
        state = std::make_unique<CustomTVTextFieldState>(config);
        QObject::connect(state.get(), &CustomTVTextFieldState::popRouteRequested, [this] { events << "pop"; });
    }
};

TEST(TvTextField, NativeStyleUsesSystemInput)
{
    Field f(TvKeyboardStyle::native);
    f.state->openKeyboard();
    EXPECT_FALSE(f.state->overlayShowing());
    EXPECT_TRUE(f.state->systemInputActive());
    EXPECT_TRUE(f.state->isKeyboardVisible());
    EXPECT_TRUE(TvKeyboardVisibility::instance().isKeyboardVisible());
    EXPECT_FALSE(f.state->systemInputKey(Qt::Key_Up)) << "the arrow stays unhandled for focus traversal";
    EXPECT_FALSE(f.state->systemInputActive());
    EXPECT_FALSE(TvKeyboardVisibility::instance().isKeyboardVisible());

    f.state->openKeyboard();
    f.state->setKeyboardStyle(TvKeyboardStyle::classic);
    EXPECT_FALSE(f.state->systemInputActive()) << "leaving native leaves system input";
}

TEST(TvTextField, OpeningPutsTheCursorAtTheEndAndDoneSubmitsAfterTheOverlayClosed)
{
    Field f;
    f.state->setText(QStringLiteral("abc"));
    f.state->openKeyboard();
    ASSERT_TRUE(f.state->overlayShowing());
    ASSERT_TRUE(f.state->keyboard());
    EXPECT_EQ(f.state->controller().cursorPosition(), 3);
    f.state->keyboard()->tapKey(0, 0); // q
    EXPECT_EQ(f.state->text(), QStringLiteral("abcq"));
    f.state->keyboard()->tapKey(3, 8); // DONE
    EXPECT_FALSE(f.state->overlayShowing());
    EXPECT_EQ(f.events, QStringList{"submitted:abcq overlay:0"});
    EXPECT_FALSE(f.state->isKeyboardVisible());
}

TEST(TvTextField, CloseTopKeyboardClosesTheLastReportedFieldWithoutSubmit)
{
    EXPECT_FALSE(CustomTVTextFieldState::closeTopKeyboard());
    Field a;
    Field b;
    a.state->openKeyboard();
    b.state->openKeyboard();
    EXPECT_EQ(CustomTVTextFieldState::openKeyboardCount(), 2);
    EXPECT_TRUE(CustomTVTextFieldState::closeTopKeyboard());
    EXPECT_FALSE(b.state->isKeyboardVisible());
    EXPECT_TRUE(a.state->isKeyboardVisible());
    EXPECT_TRUE(b.events.isEmpty()) << "back closes without submit";

    // With the alternates popup open only the popup closes.
    a.state->keyboard()->longPressKey(0, 2);
    ASSERT_TRUE(a.state->keyboard()->alternatesOpen());
    EXPECT_TRUE(CustomTVTextFieldState::closeTopKeyboard());
    EXPECT_FALSE(a.state->keyboard()->alternatesOpen());
    EXPECT_TRUE(a.state->isKeyboardVisible());
    EXPECT_TRUE(CustomTVTextFieldState::closeTopKeyboard());
    EXPECT_FALSE(CustomTVTextFieldState::closeTopKeyboard());
}

TEST(TvTextField, PopRouteFieldAsksForThePopOnlyAfterASubmit)
{
    Field f(TvKeyboardStyle::glass, TextFieldType::other, true);
    f.state->openKeyboard();
    f.state->closeKeyboard(false);
    EXPECT_TRUE(f.events.isEmpty());
    f.state->openKeyboard();
    f.state->closeKeyboard(true);
    EXPECT_EQ(f.events, (QStringList{"submitted: overlay:0", "pop"}));
}

TEST(TvTextField, DisposingAFieldWithItsKeyboardOpenClearsTheNotifier)
{
    auto f = std::make_unique<Field>();
    f->state->openKeyboard();
    ASSERT_TRUE(TvKeyboardVisibility::instance().isKeyboardVisible());
    f.reset();
    EXPECT_FALSE(TvKeyboardVisibility::instance().isKeyboardVisible());
    EXPECT_EQ(CustomTVTextFieldState::openKeyboardCount(), 0);
}

TEST(TvTextField, AFieldGoneRightAfterItsKeyboardClosedTakesTheKeyboardWithIt)
{
    auto f = std::make_unique<Field>();
    f->state->openKeyboard();
    QPointer<CustomKeyboardState> keyboard = f->state->keyboard();
    f->state->keyboard()->tapKey(3, 8); // DONE: the keyboard is released while it is still running
    ASSERT_TRUE(keyboard);
    f.reset();
    EXPECT_FALSE(keyboard) << "it must not outlive the controller it edits";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TvTextField, Validation)
{
    using T = TextFieldType;
    struct Case {
        T type;
        const char* text;
        const char* message; // nullptr: valid
    };
    const Case cases[] = {
        {T::email, "   ", nullptr},
        {T::password, "   ", nullptr},
        {T::username, "ann smith", "Username should not contain space"},
        {T::username, " ann ", nullptr},
        {T::password, "12345", "Minimum password length should be 6"},
        {T::password, "123456", nullptr},
        {T::email, "ann@example.com and more", nullptr},
        {T::email, "ann@example", "Email is invalid"},
        {T::number, "12.5", nullptr},
        {T::phone, "12a", "Invalid number"},
        {T::url, "http://server.lan:8096", "Invalid URL"},
        {T::url, "http://server.lan:8096/", nullptr},
        {T::other, "anything at all", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<QString> result = CustomTVTextFieldState::validateText(QString::fromUtf8(c.text), c.type);
        if (c.message)
            EXPECT_EQ(result, std::optional<QString>(QString::fromUtf8(c.message))) << c.text;
        else
            EXPECT_FALSE(result.has_value()) << c.text;
    }
    Field f(TvKeyboardStyle::classic, TextFieldType::password);
    f.state->setText(QStringLiteral("abc"));
    EXPECT_EQ(f.state->validate(), QStringLiteral("Minimum password length should be 6"));
    EXPECT_EQ(f.state->errorTextOrEmpty(), QStringLiteral("Minimum password length should be 6"));
}

} // namespace
} // namespace orvane
