// The PIN dialog's view model without QML: typing, the keypad debounce, hardware keys, verify
// against the PIN store with its lockout, set mode with a mismatch, and the wait format.
#include "app/util/pin/pin_entry_dialog.h"

#include <clock/virtual_clock.h>
#include <jellyfin_preference/store/preference_store.h>
#include <orvane/testing/run_task.h>
#include <orvane/testing/wait_until.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

TEST(PinEntryDialog, FormatWait)
{
    const std::pair<std::chrono::milliseconds, const char*> cases[] = {
        {45s, "45s"}, {59s, "59s"}, {60s, "1m"}, {90s, "1m"}, {120s, "2m"}, {900s, "15m"}, {30'999ms, "30s"}};
    for (const auto& [wait, text] : cases)
        EXPECT_EQ(PinEntryDialog::formatWait(wait), QString::fromLatin1(text));
}

class PinDialogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testing::VirtualClock clock;
    std::unique_ptr<PreferenceStore> store;

    void SetUp() override
    {
        store = std::make_unique<PreferenceStore>(dir.path() + QStringLiteral("/preferences.json"));
        testing::runTask(store->init());
    }
    static void type(PinEntryDialog& dialog, const char* digits)
    {
        for (const char* d = digits; *d; ++d) {
            dialog.hardwareKey(0, Qt::Key_0 + (*d - '0'));
            dialog.hardwareKey(2, Qt::Key_0 + (*d - '0'));
        }
        QCoreApplication::processEvents();
    }
};

TEST_F(PinDialogTest, LeavingKidsModeWithWrongPinsLocksOut)
{
    PinCodeUtil kids(*store, QStringLiteral("u1"), QStringLiteral("kids"), clock);
    testing::runTask(kids.setPin(QStringLiteral("4711")));
    PinEntryDialog dialog(PinEntryMode::verify, PinEntryDialog::verifyWithStore(kids), clock);
    QSignalSpy finished(&dialog, &PinEntryDialog::finished);
    EXPECT_EQ(dialog.title(), QStringLiteral("Enter PIN"));
    EXPECT_FALSE(dialog.showsForgot());
    for (int i = 0; i < 5; ++i) {
        type(dialog, "0000");
        EXPECT_EQ(dialog.errorMessage(), QStringLiteral("Incorrect PIN")) << i;
        EXPECT_EQ(dialog.enteredCount(), 0);
    }
    type(dialog, "0000");
    EXPECT_EQ(dialog.errorMessage(), QStringLiteral("Too many attempts. Try again in 30s."));
    clock.advance(10s);
    type(dialog, "4711");
    EXPECT_EQ(dialog.errorMessage(), QStringLiteral("Too many attempts. Try again in 20s."));
    EXPECT_EQ(finished.count(), 0);
    clock.advance(20s);
    type(dialog, "4711");
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(kids.failedAttempts(), 0);
}

TEST_F(PinDialogTest, KeypadPressesWithin140msAreIgnoredHardwareDigitsAreNot)
{
    PinEntryDialog dialog(PinEntryMode::verify, {}, clock);
    dialog.pressKeypad(1);
    clock.advance(100ms);
    dialog.pressKeypad(2);
    EXPECT_EQ(dialog.enteredCount(), 1);
    clock.advance(40ms);
    dialog.pressKeypad(11); // backspace
    EXPECT_EQ(dialog.enteredCount(), 0);
    dialog.hardwareKey(0, Qt::Key_3);
    dialog.hardwareKey(0, Qt::Key_4);
    EXPECT_EQ(dialog.enteredCount(), 2);
    EXPECT_TRUE(dialog.hardwareKey(2, Qt::Key_4)) << "key up of a relevant key is consumed";
    EXPECT_FALSE(dialog.hardwareKey(0, Qt::Key_Left)) << "arrows move focus";
}

TEST_F(PinDialogTest, BackspaceKeyClosesAndForgotClosesBeforeItsCallback)
{
    {
        PinEntryDialog dialog(PinEntryMode::verify, {}, clock);
        QSignalSpy finished(&dialog, &PinEntryDialog::finished);
        dialog.hardwareKey(0, Qt::Key_1);
        dialog.hardwareKey(0, Qt::Key_Backspace);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_FALSE(finished.at(0).at(0).toBool());
    }
    PinEntryDialog::Callbacks callbacks;
    bool closedFirst = false;
    PinEntryDialog* seen = nullptr;
    callbacks.onForgotPin = [&] { closedFirst = seen && !seen->isOpen(); };
    PinEntryDialog dialog(PinEntryMode::verify, callbacks, clock);
    seen = &dialog;
    EXPECT_TRUE(dialog.showsForgot());
    dialog.forgotPin();
    EXPECT_TRUE(closedFirst);
}

TEST_F(PinDialogTest, SettingAPinTwiceAndAMismatch)
{
    PinCodeUtil user(*store, QStringLiteral("u1"), QStringLiteral("user"), clock);
    PinEntryDialog dialog(PinEntryMode::set, PinEntryDialog::setWithStore(user), clock);
    QSignalSpy finished(&dialog, &PinEntryDialog::finished);
    EXPECT_EQ(dialog.title(), QStringLiteral("Set PIN"));
    EXPECT_EQ(dialog.subtitle(), QStringLiteral("Enter a 4-digit PIN"));
    type(dialog, "1234");
    EXPECT_EQ(dialog.title(), QStringLiteral("Confirm PIN"));
    EXPECT_EQ(dialog.subtitle(), QStringLiteral("Re-enter your PIN to confirm"));
    type(dialog, "1243");
    EXPECT_EQ(dialog.title(), QStringLiteral("Set PIN"));
    EXPECT_EQ(dialog.errorMessage(), QStringLiteral("PINs do not match"));
    EXPECT_EQ(dialog.enteredCount(), 0);
    type(dialog, "5678");
    type(dialog, "5678");
    ASSERT_TRUE(testing::waitUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(user.verifyPin(QStringLiteral("5678")));
}

TEST_F(PinDialogTest, AsyncCheckIgnoresInputWhileRunningAndShowsALockout)
{
    PinEntryDialog::Callbacks callbacks;
    callbacks.onVerifyAsync = [](QString) -> QCoro::Task<PinVerifyOutcome> {
        co_return PinVerifyOutcome{PinVerifyOutcome::lockedOut, 120s};
    };
    PinEntryDialog dialog(PinEntryMode::verify, callbacks, clock);
    type(dialog, "1234");
    ASSERT_TRUE(testing::waitUntil([&] { return !dialog.errorMessage().isEmpty(); }));
    EXPECT_EQ(dialog.errorMessage(), QStringLiteral("Too many attempts. Try again in 2m."));
    EXPECT_FALSE(dialog.verifying());
}

} // namespace
} // namespace orvane
