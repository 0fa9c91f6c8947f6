// The keyboard's state without QML: D-pad movement across the grid's edges and wide keys, the
// select hold that opens alternates, activations, the style picker and outside dismissal.
#include <custom_tv_text_field/custom_keyboard_state.h>
#include <custom_tv_text_field/keyboard_controller.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Ev = KeyboardKeyEvent;

class KeyboardStateTest : public ::testing::Test {
protected:
    KeyboardController controller;
    std::unique_ptr<CustomKeyboardState> state;
    int hides = 0;
    bool lastSubmit = false;

    void make(CustomKeyboardState::Params params = {}, TvKeyboardStyle style = TvKeyboardStyle::classic)
    {
        controller.setStyle(style);
        controller.onHide = [this](bool submit) {
            ++hides;
            lastSubmit = submit;
        };
        controller.show();
        state = std::make_unique<CustomKeyboardState>(controller, std::move(params));
    }
    bool key(int k, Ev::Kind kind = Ev::Down, QString text = {}) { return state->handleKey({kind, k, std::move(text)}); }
    void press(int k) { key(k, Ev::Down); key(k, Ev::Up); }
    void select(int row, int col) { state->tapKey(row, col); }
    void moveTo(int row, int col)
    {
        // Positions the selection without activating: through the public long-press path
        // would open popups, so walk there with arrows from home instead.
        while (state->selectedRow() < row)
            key(Qt::Key_Down);
        while (state->selectedRow() > row)
            key(Qt::Key_Up);
        int guard = 0;
        while (state->selectedCol() != col && guard++ < 20)
            key(Qt::Key_Right);
    }
    std::pair<int, int> at() const { return {state->selectedRow(), state->selectedCol()}; }
};

TEST_F(KeyboardStateTest, ArrowsWrapSidewaysAndStopAtTopAndBottom)
{
    make();
    EXPECT_EQ(at(), std::make_pair(0, 0));
    key(Qt::Key_Left);
    EXPECT_EQ(at(), std::make_pair(0, 9)) << "left on column 0 wraps to the row's last key";
    key(Qt::Key_Right);
    EXPECT_EQ(at(), std::make_pair(0, 0));
    key(Qt::Key_Up);
    EXPECT_EQ(at(), std::make_pair(0, 0)) << "no chips: up on row 0 stays";
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Down, i == 0 ? Ev::Down : Ev::Repeat);
    EXPECT_EQ(at(), std::make_pair(3, 0)) << "down on the last row stays";
}

TEST_F(KeyboardStateTest, LetterLayoutDownToTheShorterRowClampsAndUpReturns)
{
    make();
    moveTo(2, 9);
    EXPECT_EQ(state->selectedKey(), QStringLiteral("BACKSPACE"));
    key(Qt::Key_Down);
    EXPECT_EQ(at(), std::make_pair(3, 8));
    EXPECT_EQ(state->selectedKey(), QStringLiteral("DONE"));
    key(Qt::Key_Up);
    EXPECT_EQ(at(), std::make_pair(2, 8));
    EXPECT_EQ(state->selectedKey(), QStringLiteral(","));
}

TEST_F(KeyboardStateTest, DockedWideAndTallKeysAreCrossedInOneStep)
{
    make({}, TvKeyboardStyle::docked);
    EXPECT_EQ(at(), std::make_pair(0, 1)) << "home column skips the mode rail";
    // Space bar: any of its cells, right goes to CURSORL; left from CURSORL lands on its last cell.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(state->selectedKey(), QStringLiteral("SPACE"));
    EXPECT_EQ(state->selectedCol(), 1);
    key(Qt::Key_Right);
    EXPECT_EQ(state->selectedKey(), QStringLiteral("CURSORL"));
    EXPECT_EQ(state->selectedCol(), 8);
    key(Qt::Key_Left);
    EXPECT_EQ(at(), std::make_pair(3, 7));
    key(Qt::Key_Left);
    EXPECT_EQ(at(), std::make_pair(3, 0)) << "the space bar is crossed at once, to the style key";
    key(Qt::Key_Left);
    EXPECT_EQ(at(), std::make_pair(3, 11)) << "wrapping from the rail lands on the done key";

    // The tall delete key: down from row 0 skips row 1; row 2 and 3 are one done key.
    state->resetSelection();
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(at(), std::make_pair(0, 11));
    key(Qt::Key_Down);
    EXPECT_EQ(at(), std::make_pair(2, 11));
    key(Qt::Key_Down);
    EXPECT_EQ(at(), std::make_pair(3, 11));
    key(Qt::Key_Up);
    EXPECT_EQ(at(), std::make_pair(1, 11));
    key(Qt::Key_Up);
    EXPECT_EQ(at(), std::make_pair(0, 11)) << "up from the delete key without chips stays on row 0";
}

TEST_F(KeyboardStateTest, ChipRowAboveRowZero)
{
    CustomKeyboardState::Params params;
    params.purpose = InputPurpose::username;
    params.recentEntries = {QStringLiteral("anna"), QStringLiteral("bob")};
    make(params, TvKeyboardStyle::docked);
    moveTo(1, 11);
    key(Qt::Key_Up);
    EXPECT_EQ(state->selectedRow(), -1) << "up from the tall delete key reaches the chips";
    EXPECT_EQ(state->selectedKey(), QString());
    key(Qt::Key_Left);
    EXPECT_EQ(state->selectedChip(), 1) << "chips wrap";
    key(Qt::Key_Up);
    EXPECT_EQ(state->selectedRow(), -1);
    key(Qt::Key_Down);
    EXPECT_EQ(at(), std::make_pair(0, 11)) << "back to row 0 at the remembered column";
}

TEST_F(KeyboardStateTest, ShortSelectTypesOnReleaseAndAHoldOpensTheAlternates)
{
    make();
    moveTo(0, 2); // "e"
    key(Qt::Key_Return, Ev::Down);
    EXPECT_EQ(controller.text(), QString()) << "a key with alternates waits for the release";
    key(Qt::Key_Return, Ev::Up);
    EXPECT_EQ(controller.text(), QStringLiteral("e"));

    key(Qt::Key_Return, Ev::Down);
    key(Qt::Key_Return, Ev::Repeat);
    ASSERT_TRUE(state->alternatesOpen());
    EXPECT_EQ(state->alternates().first(), QStringLiteral("e"));
    EXPECT_TRUE(state->alternatesHeld());
    key(Qt::Key_Return, Ev::Repeat); // still held: no commit
    key(Qt::Key_Return, Ev::Up);
    EXPECT_EQ(controller.text(), QStringLiteral("e"));
    EXPECT_TRUE(state->alternatesOpen());
    key(Qt::Key_Left);
    EXPECT_EQ(state->alternateIndex(), 5) << "the highlight wraps";
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Return, Ev::Down);
    EXPECT_EQ(controller.text(), QString::fromUtf8("eè"));
    EXPECT_FALSE(state->alternatesOpen());
}

TEST_F(KeyboardStateTest, HeldKeysRepeatOnlyWhereTheyShould)
{
    make();
    controller.setText(QStringLiteral("abcdef"));
    moveTo(2, 9); // BACKSPACE
    key(Qt::Key_Return, Ev::Down);
    key(Qt::Key_Return, Ev::Repeat);
    key(Qt::Key_Return, Ev::Repeat);
    key(Qt::Key_Return, Ev::Up);
    EXPECT_EQ(controller.text(), QStringLiteral("abc"));
    moveTo(2, 5); // "b": no alternates, acts on key down only
    key(Qt::Key_Return, Ev::Down);
    key(Qt::Key_Return, Ev::Repeat);
    key(Qt::Key_Return, Ev::Up);
    EXPECT_EQ(controller.text(), QStringLiteral("abcb"));
    // The hardware delete key and typed characters.
    EXPECT_TRUE(key(Qt::Key_Backspace));
    EXPECT_TRUE(key(Qt::Key_Eacute, Ev::Down, QString::fromUtf8("é")));
    EXPECT_FALSE(key(Qt::Key_Tab, Ev::Down, QStringLiteral("\t")));
    EXPECT_EQ(controller.text(), QString::fromUtf8("abcé"));
}

TEST_F(KeyboardStateTest, ShiftStaysOnAndTypeSwitchResets)
{
    make();
    select(2, 0); // SHIFT
    EXPECT_TRUE(state->shift());
    select(0, 0);
    select(0, 1);
    EXPECT_EQ(controller.text(), QStringLiteral("QW"));
    EXPECT_TRUE(state->shift());
    select(3, 0); // 123
    EXPECT_EQ(state->activeType(), KeyboardType::numeric);
    EXPECT_FALSE(state->shift());
    select(3, 0); // ABC
    EXPECT_EQ(state->activeType(), KeyboardType::alphabetic);
    EXPECT_EQ(at(), std::make_pair(0, 0));
}

TEST_F(KeyboardStateTest, DockedRailKeysSetModeAndKeepTheSelection)
{
    make({}, TvKeyboardStyle::docked);
    select(1, 0); // MODE_UPPER
    EXPECT_TRUE(state->shift());
    EXPECT_EQ(state->currentLayout().at(0).at(1), QStringLiteral("Q"));
    EXPECT_EQ(at(), std::make_pair(1, 0));
    select(2, 0); // MODE_NUM
    EXPECT_FALSE(state->shift());
    EXPECT_EQ(&state->currentLayout(), &KeyboardLayouts::dockedSymbols());
    EXPECT_EQ(state->activeMode(), QStringLiteral("MODE_NUM"));
}

TEST_F(KeyboardStateTest, LongPressClearsOrOpensAlternates)
{
    make();
    controller.setText(QStringLiteral("hello"));
    state->longPressKey(2, 5); // b
    EXPECT_FALSE(state->alternatesOpen());
    state->longPressKey(0, 2); // e
    ASSERT_TRUE(state->alternatesOpen());
    state->tapAlternate(2);
    EXPECT_EQ(controller.text(), QString::fromUtf8("helloé"));
    state->longPressKey(2, 9); // BACKSPACE
    EXPECT_EQ(controller.text(), QString());
}

TEST_F(KeyboardStateTest, StylePickerConsumesEverythingAndPicks)
{
    TvKeyboardStyle hooked = TvKeyboardStyle::native;
    TvKeyboardStyle styleWhenHooked = TvKeyboardStyle::native;
    int hookCalls = 0;
    CustomKeyboardState::setStylePickedHook([&](TvKeyboardStyle s) {
        hooked = s;
        styleWhenHooked = controller.style();
        ++hookCalls;
    });
    make();
    moveTo(3, 7); // IME
    key(Qt::Key_Return);
    ASSERT_EQ(state->stylePickerIndex(), std::optional<int>(1));
    EXPECT_TRUE(key(Qt::Key_A, Ev::Up));
    EXPECT_TRUE(key(Qt::Key_A, Ev::Down, QStringLiteral("a")));
    EXPECT_EQ(controller.text(), QString());
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(state->stylePickerIndex(), std::optional<int>(3)) << "clamped, no wrap";
    key(Qt::Key_Return, Ev::Repeat);
    EXPECT_TRUE(state->stylePickerIndex().has_value());
    key(Qt::Key_Return, Ev::Down);
    EXPECT_FALSE(state->stylePickerIndex().has_value());
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(hooked, TvKeyboardStyle::docked);
    EXPECT_EQ(styleWhenHooked, TvKeyboardStyle::classic) << "the hook runs before the style changes";
    EXPECT_EQ(controller.style(), TvKeyboardStyle::docked);
    EXPECT_EQ(at(), std::make_pair(0, 1));

    int systemRequests = 0;
    controller.onRequestSystemKeyboard = [&] { ++systemRequests; };
    key(Qt::Key_Right);
    state->pickStyle(0);
    EXPECT_EQ(systemRequests, 1);
    EXPECT_EQ(at(), std::make_pair(0, 2)) << "native keeps the selection";
    CustomKeyboardState::setStylePickedHook(nullptr);
}

TEST_F(KeyboardStateTest, OutsideDismissalClosesOnePopupAndSwallowsTheNextBack)
{
    make();
    EXPECT_FALSE(controller.dismissPopupHandler());
    EXPECT_FALSE(state->swallowNextBack());

    state->longPressKey(0, 2);
    state->tapKey(3, 7); // IME: picker open, alternates still open
    ASSERT_TRUE(state->stylePickerIndex());
    EXPECT_TRUE(controller.dismissPopupHandler());
    EXPECT_FALSE(state->stylePickerIndex());
    EXPECT_TRUE(state->alternatesOpen()) << "only the picker closes";
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_EQ(hides, 0) << "the swallowed back does not close the keyboard";
    EXPECT_TRUE(state->alternatesOpen());
    key(Qt::Key_Escape);
    EXPECT_FALSE(state->alternatesOpen());
    key(Qt::Key_Escape);
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(lastSubmit);
}

TEST_F(KeyboardStateTest, BackWhileAHoldIsPendingTypesNothingLater)
{
    make();
    moveTo(0, 2);
    key(Qt::Key_Return, Ev::Down);
    key(Qt::Key_Escape, Ev::Down);
    key(Qt::Key_Return, Ev::Up);
    EXPECT_EQ(controller.text(), QString());
    EXPECT_EQ(hides, 1);
}

TEST_F(KeyboardStateTest, PasteFlattensLineBreaks)
{
    make();
    state->clipboardText = [] { return std::optional<QString>(QStringLiteral("a\r\nb\n\n")); };
    select(3, 6); // PASTE
    EXPECT_EQ(controller.text(), QStringLiteral("a b"));
    state->clipboardText = [] { return std::optional<QString>(); };
    select(3, 6);
    EXPECT_EQ(controller.text(), QStringLiteral("a b"));
}

TEST_F(KeyboardStateTest, DisposalReleasesTheControllerHook)
{
    make();
    ASSERT_TRUE(controller.dismissPopupHandler);
    state.reset();
    EXPECT_FALSE(controller.dismissPopupHandler);
}

TEST_F(KeyboardStateTest, LocaleChangeSwitchesArrangementAndResetsSelection)
{
    make();
    key(Qt::Key_Down);
    state->setLocale(QLocale(QStringLiteral("fr_FR")));
    EXPECT_EQ(state->variant(), KeyboardLayoutVariant::azerty);
    EXPECT_EQ(at(), std::make_pair(0, 0));
    EXPECT_EQ(state->currentLayout().at(0).at(0), QStringLiteral("a"));
}

} // namespace
} // namespace orvane
