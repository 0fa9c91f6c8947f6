// Chips per purpose, recent-entry filtering, picking chips, and the debounced search-suggestion
// fetch on a virtual clock (stale results dropped).
#include <custom_tv_text_field/custom_keyboard_state.h>
#include <custom_tv_text_field/keyboard_controller.h>

#include <clock/virtual_clock.h>

#include <QCoroFuture>
#include <QFutureInterface>

#include <gtest/gtest.h>

namespace orvane {
namespace {

QStringList labels(const QList<KeyboardChip>& chips)
{
    QStringList out;
    for (const KeyboardChip& chip : chips)
        out << chip.label;
    return out;
}

TEST(KeyboardChips, RecentEntriesMatchBySubstringWithoutDuplicatesOrTheTextItself)
{
    struct Case {
        QStringList entries;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {{"Anna", "anna ", "bob"}, "an", {"Anna"}},
        {{"joanna", "Ann"}, "ann", {"joanna"}},
        {{" ", "a", "b", "c", "d", "e", "f"}, "", {"a", "b", "c", "d", "e"}},
        {{"Server", "server.lan"}, " SERVER ", {"server.lan"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels(recentKeyboardChips(c.entries, c.text)), c.expected) << c.text.toStdString();
}

TEST(KeyboardChips, SetsPerPurpose)
{
    const QStringList recent{"jelly.lan", "media.home"};
    const auto url = contextKeyboardChips(InputPurpose::url, "", {}, recent);
    ASSERT_EQ(url.size(), 11);
    EXPECT_TRUE(url[0].replaceOnTap);
    EXPECT_EQ(labels(url.mid(2)), (QStringList{"https://", "http://", "www.", "jellyfin", ".com", ".org", ".net", ":8096", "/"}));
    EXPECT_FALSE(url[2].replaceOnTap || url[2].submitOnTap);

    const auto email = contextKeyboardChips(InputPurpose::email, "x", {}, recent);
    ASSERT_EQ(email.size(), 6);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(email[i].label.startsWith('@'));
    EXPECT_EQ(email[4].label, QStringLiteral(".com"));

    const auto user = contextKeyboardChips(InputPurpose::username, "", {}, recent);
    ASSERT_EQ(user.size(), 2);
    EXPECT_TRUE(user[0].submitOnTap);

    const auto search = contextKeyboardChips(InputPurpose::search, "", {"ignored"}, {"st", "ST", " Star "});
    EXPECT_EQ(labels(search), (QStringList{"st", "Star"}));
    EXPECT_TRUE(search[0].submitOnTap);
    EXPECT_EQ(labels(contextKeyboardChips(InputPurpose::search, "st", {"St", "Star", "star", "Stop"}, recent)),
              (QStringList{"Star", "Stop"}));

    for (InputPurpose none : {InputPurpose::text, InputPurpose::password, InputPurpose::numeric})
        EXPECT_TRUE(contextKeyboardChips(none, "", {}, recent).isEmpty());
}

class SuggestionTest : public ::testing::Test {
protected:
    testing::VirtualClock clock;
    KeyboardController controller;
    std::vector<std::pair<QString, QFutureInterface<QStringList>>> pending;
    std::unique_ptr<CustomKeyboardState> state;

    void make(InputPurpose purpose, QStringList recent = {})
    {
        CustomKeyboardState::Params params;
        params.purpose = purpose;
        params.recentEntries = std::move(recent);
        params.fetchSuggestions = [this](QString query) -> QCoro::Task<QStringList> {
            pending.emplace_back(query, QFutureInterface<QStringList>());
            pending.back().second.reportStarted();
            QFuture<QStringList> future = pending.back().second.future();
            co_return co_await future;
        };
        controller.show();
        state = std::make_unique<CustomKeyboardState>(controller, std::move(params), clock);
    }
    void answer(std::size_t index, QStringList result)
    {
        pending.at(index).second.reportResult(result);
        pending.at(index).second.reportFinished();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(SuggestionTest, TypingFetchesAfterTheDebounceAndStaleResultsAreDropped)
{
    make(InputPurpose::search, {"recent one"});
    EXPECT_TRUE(pending.empty()) << "empty text: recent entries, no fetch";
    EXPECT_EQ(labels(state->contextChips()), QStringList{"recent one"});

    controller.insertText("s");
    clock.advance(std::chrono::milliseconds(200));
    controller.insertText("t");
    clock.advance(std::chrono::milliseconds(279));
    EXPECT_TRUE(pending.empty()) << "each keystroke restarts the wait";
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].first, QStringLiteral("st"));
    answer(0, {"st", "Star Trek", "star trek", "Stargate"});
    EXPECT_EQ(labels(state->contextChips()), (QStringList{"Star Trek", "Stargate"}));
    // The chip row selected on the last chip follows a shorter list.
    state->handleKey({KeyboardKeyEvent::Down, Qt::Key_Up, {}});
    state->handleKey({KeyboardKeyEvent::Down, Qt::Key_Left, {}});
    ASSERT_EQ(state->selectedChip(), 1);
    controller.insertText("a");
    clock.advance(std::chrono::milliseconds(280));
    answer(1, {"Stargate"});
    EXPECT_EQ(state->selectedRow(), -1);
    EXPECT_EQ(state->selectedChip(), 0);
    controller.backspace();
    clock.advance(std::chrono::milliseconds(280));
    answer(2, {"Star Trek", "Stargate"});

    // A fetch still under way when the text is cleared never shows up.
    controller.insertText("a");
    clock.advance(std::chrono::milliseconds(280));
    ASSERT_EQ(pending.size(), 4u);
    controller.clear();
    answer(3, {"Stardust"});
    EXPECT_EQ(labels(state->contextChips()), QStringList{"recent one"});
}

TEST(KeyboardChipPicking, ReplaceKeepsTheKeyboardOpenSubmitClosesIt)
{
    KeyboardController controller;
    int submits = 0;
    controller.onHide = [&](bool submit) { submits += submit ? 1 : 0; };
    controller.setText(QStringLiteral("jel"));
    controller.show();
    CustomKeyboardState::Params params;
    params.purpose = InputPurpose::url;
    params.recentEntries = {"https://jelly.lan"};
    CustomKeyboardState url(controller, params);
    url.tapChip(0);
    EXPECT_EQ(controller.text(), QStringLiteral("https://jelly.lan"));
    EXPECT_TRUE(controller.isVisible());
    // The address now equals the recent entry, which drops out; ":8096" inserts at the cursor.
    ASSERT_EQ(labels(url.contextChips()).indexOf(":8096"), 7);
    url.tapChip(7);
    EXPECT_EQ(controller.text(), QStringLiteral("https://jelly.lan:8096"));

    controller.setText(QStringLiteral("an"));
    params.purpose = InputPurpose::username;
    params.recentEntries = {"Anna", "anna "};
    url.updateParams(params);
    ASSERT_EQ(url.contextChips().size(), 1);
    url.tapChip(0);
    EXPECT_EQ(controller.text(), QStringLiteral("Anna"));
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(submits, 1);
}

} // namespace
} // namespace orvane
