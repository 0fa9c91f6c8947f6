// The sign-in's PIN step (passesPinCheckAfterSignIn, as the login and user screens run it) over
// the real PIN gate, PIN store and PIN dialog view model, answering the dialog as a user would.
#include "app/ui/screens/auth/login_view_model.h"
#include "app/ui/screens/auth/profile_pin_gate.h"
#include "app/util/pin/pin_code_util.h"
#include "app/util/pin/pin_entry_dialog.h"

#include <clock/virtual_clock.h>
#include <jellyfin_preference/store/preference_store.h>
#include <orvane/testing/run_task.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvane {
namespace {

using namespace std::chrono_literals;

class ProfilePinGateTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testing::VirtualClock clock;
    std::shared_ptr<PreferenceStore> store;
    std::shared_ptr<PinCodeStores> stores;
    std::unique_ptr<ProfilePinGate> gate;
    int asked = 0;
    // What the user does with each dialog shown.
    std::function<void(PinEntryDialog&)> answer;

    void SetUp() override
    {
        store = std::make_shared<PreferenceStore>(dir.path() + QStringLiteral("/preferences.json"));
        testing::runTask(store->init());
        stores = std::make_shared<PinCodeStores>(store, clock);
        gate = std::make_unique<ProfilePinGate>(stores, clock);
        QObject::connect(gate.get(), &ProfilePinGate::pinRequested, gate.get(), [this](PinEntryDialog* dialog) {
            ++asked;
            EXPECT_EQ(dialog->mode(), PinEntryMode::verify);
            EXPECT_TRUE(dialog->showsForgot());
            QPointer<PinEntryDialog> shown(dialog);
            QTimer::singleShot(0, dialog, [this, shown] {
                if (shown && answer)
                    answer(*shown);
            });
        });
    }
    PinCodeUtil pin(const char* userId) const { return stores->profile(QString::fromLatin1(userId)); }
    static void type(PinEntryDialog& dialog, const char* digits)
    {
        for (const char* d = digits; *d; ++d) {
            dialog.hardwareKey(0, Qt::Key_0 + (*d - '0'));
            dialog.hardwareKey(2, Qt::Key_0 + (*d - '0'));
        }
    }
    bool passes(const char* userId, bool withPassword = true, bool* resetFailed = nullptr)
    {
        return testing::runTask(
            passesPinCheckAfterSignIn(gate.get(), QString::fromLatin1(userId), withPassword, false, resetFailed));
    }
};

TEST_F(ProfilePinGateTest, UserWithoutPinPassesWithoutBeingAsked)
{
    testing::runTask(pin("u1").setPin(QStringLiteral("4711")));
    EXPECT_FALSE(testing::runTask(gate->hasPin(QStringLiteral("u2"))));
    EXPECT_TRUE(passes("u2"));
    EXPECT_EQ(asked, 0);
}

TEST_F(ProfilePinGateTest, WrongPinIsRefusedAndCountedRightPinPassesAndClearsTheCount)
{
    testing::runTask(pin("u1").setPin(QStringLiteral("4711")));
    answer = [](PinEntryDialog& dialog) {
        type(dialog, "0000");
        EXPECT_EQ(dialog.errorMessage(), QStringLiteral("Incorrect PIN"));
        dialog.cancel();
    };
    EXPECT_FALSE(passes("u1"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pin("u1").failedAttempts(), 1);
    EXPECT_TRUE(pin("u1").isPinEnabled()) << "a cancelled dialog keeps the PIN";

    answer = [](PinEntryDialog& dialog) {
        type(dialog, "1234");
        type(dialog, "4711");
    };
    EXPECT_TRUE(passes("u1"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(pin("u1").failedAttempts(), 0);
}

TEST_F(ProfilePinGateTest, LockoutRefusesEvenTheRightPinUntilItEnds)
{
    testing::runTask(pin("u1").setPin(QStringLiteral("4711")));
    for (int i = 0; i < PinCodeUtil::kMaxFreeFailures + 1; ++i)
        testing::runTask(pin("u1").registerFailedAttempt());
    ASSERT_TRUE(pin("u1").isLockedOut());
    answer = [](PinEntryDialog& dialog) {
        type(dialog, "4711");
        EXPECT_TRUE(dialog.isOpen());
        EXPECT_EQ(dialog.errorMessage(), QStringLiteral("Too many attempts. Try again in 30s."));
        dialog.cancel();
    };
    EXPECT_FALSE(passes("u1"));
    clock.advance(30s);
    answer = [](PinEntryDialog& dialog) { type(dialog, "4711"); };
    EXPECT_TRUE(passes("u1"));
    EXPECT_EQ(pin("u1").failedAttempts(), 0);
}

TEST_F(ProfilePinGateTest, ForgotPinClearsThePinOnlyAfterAPasswordSignIn)
{
    testing::runTask(pin("u1").setPin(QStringLiteral("4711")));
    answer = [](PinEntryDialog& dialog) { dialog.forgotPin(); };
    EXPECT_FALSE(passes("u1", /*withPassword=*/false)) << "a stored session cannot prove the password";
    EXPECT_TRUE(pin("u1").isPinEnabled());

    bool resetFailed = false;
    EXPECT_TRUE(passes("u1", /*withPassword=*/true, &resetFailed));
    EXPECT_FALSE(resetFailed);
    EXPECT_FALSE(pin("u1").isPinEnabled());
    EXPECT_EQ(asked, 2);
}

TEST_F(ProfilePinGateTest, WithNobodyToShowTheDialogTheCheckIsRefused)
{
    testing::runTask(pin("u1").setPin(QStringLiteral("4711")));
    ProfilePinGate unanswered(stores, clock);
    EXPECT_FALSE(testing::runTask(
        passesPinCheckAfterSignIn(&unanswered, QStringLiteral("u1"), true, false, nullptr)));
    EXPECT_TRUE(pin("u1").isPinEnabled());
}

} // namespace
} // namespace orvane
