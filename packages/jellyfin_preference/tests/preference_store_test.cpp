#include <jellyfin_preference/preference_enum.h>
#include <jellyfin_preference/store/preference_store.h>

#include <orvane/testing/run_task.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvane;
using orvane::testing::runTask;

namespace {

ORVANE_ENUM(UserSelectBehavior, disabled, lastUser, currentUser)
ORVANE_ENUM(Mode, auto_, manual)

class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/cfg/orvane/preferences.json"); }
    std::unique_ptr<PreferenceStore> open()
    {
        auto s = std::make_unique<PreferenceStore>(path());
        runTask(s->init());
        return s;
    }
};

TEST_F(StoreTest, DeclarationReadForgivesStoredValuesOfTheWrongType)
{
    auto store = open();
    struct IntCase { PreferenceValue stored; std::int64_t expected; };
    const std::vector<IntCase> intCases = {
        {QStringLiteral("#FFAA00"), 0xFFFFAA00LL},
        {QStringLiteral("FFAA00"), 0xFFFFAA00LL},
        {QStringLiteral(" #80FFAA00 "), 0x80FFAA00LL},
        {QStringLiteral("1234"), 1234},
        {QStringLiteral("#12"), 77},      // decimal parse sees the "#"
        {QStringLiteral("0x1234"), 77},   // not six hexadecimal digits, not decimal
        {QStringLiteral("abc"), 77},
        {2.9, 2},
        {-2.9, -2},
        {std::nan(""), 77},
        {true, 77},
        {QStringList{QStringLiteral("1")}, 77},
        {std::int64_t{-5}, -5},
    };
    const Preference<std::int64_t> intPref{QStringLiteral("colour"), 77};
    for (const auto& c : intCases) {
        store->setValue(intPref.key(), c.stored);
        EXPECT_EQ(store->get(intPref), c.expected) << "stored type " << preferenceValueTypeName(c.stored);
    }

    const Preference<bool> boolPref{QStringLiteral("flag"), false};
    const Preference<bool> boolPrefTrue{QStringLiteral("flag"), true};
    store->setString(boolPref.key(), QStringLiteral("TRUE"));
    EXPECT_TRUE(store->get(boolPref));
    store->setString(boolPref.key(), QStringLiteral("False"));
    EXPECT_FALSE(store->get(boolPrefTrue));
    store->setString(boolPref.key(), QStringLiteral(" true"));
    EXPECT_FALSE(store->get(boolPref));
    EXPECT_TRUE(store->get(boolPrefTrue));
    store->setInt(boolPref.key(), 1);
    EXPECT_FALSE(store->get(boolPref));

    const Preference<double> doublePref{QStringLiteral("size"), 20.0};
    store->setInt(doublePref.key(), 3);
    EXPECT_DOUBLE_EQ(store->get(doublePref), 3.0);
    store->setString(doublePref.key(), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(store->get(doublePref), 1.5);
    store->setString(doublePref.key(), QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(store->get(doublePref), 20.0);
    store->setBool(doublePref.key(), true);
    EXPECT_DOUBLE_EQ(store->get(doublePref), 20.0);

    const Preference<QString> textPref{QStringLiteral("text"), QStringLiteral("dflt")};
    store->setInt(textPref.key(), 5);
    EXPECT_EQ(store->get(textPref), QStringLiteral("dflt"));
    EXPECT_THROW(store->getString(textPref.key()), PreferenceTypeError);
    EXPECT_EQ(store->getInt(textPref.key()), 5);

    const Preference<QStringList> listPref{QStringLiteral("list"), {QStringLiteral("d")}};
    store->setString(listPref.key(), QStringLiteral("a"));
    EXPECT_EQ(store->get(listPref), QStringList{QStringLiteral("d")});
    store->setStringList(listPref.key(), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(store->get(listPref), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(StoreTest, EnumeratedReadMatchesNamesExactlyAndRewritesTheLegacyLoginValue)
{
    auto store = open();
    const EnumPreference<UserSelectBehavior> login{QStringLiteral("pref_auto_login_behavior"), UserSelectBehavior::lastUser};
    EXPECT_EQ(store->get(login), UserSelectBehavior::lastUser);
    for (const char* text : {"", "CurrentUser", "nobody"}) {
        store->setString(login.key(), QString::fromLatin1(text));
        EXPECT_EQ(store->get(login), UserSelectBehavior::lastUser) << text;
        EXPECT_EQ(store->getString(login.key()), QString::fromLatin1(text)); // left as it was
    }
    store->setString(login.key(), QStringLiteral("specificUser"));
    EXPECT_EQ(store->get(login), UserSelectBehavior::currentUser);
    EXPECT_EQ(store->getString(login.key()), QStringLiteral("currentUser"));

    // A declaration that accepts fewer values reads the others as its default.
    const EnumPreference<UserSelectBehavior> narrow{QStringLiteral("narrow"), UserSelectBehavior::disabled,
                                                    {UserSelectBehavior::disabled, UserSelectBehavior::lastUser}};
    store->setString(narrow.key(), QStringLiteral("currentUser"));
    EXPECT_EQ(store->get(narrow), UserSelectBehavior::disabled);

    // A member spelled auto_ is stored as "auto".
    const EnumPreference<Mode> mode{QStringLiteral("mode"), Mode::manual};
    runTask(store->set(mode, Mode::auto_));
    EXPECT_EQ(store->getString(mode.key()), QStringLiteral("auto"));
    EXPECT_EQ(store->get(mode), Mode::auto_);
    EXPECT_EQ(enumLogText(Mode::manual), QStringLiteral("Mode.manual"));
}

TEST_F(StoreTest, OperationsBeforeInitFailWithTheStateErrorExceptGetAndFlush)
{
    PreferenceStore store(path());
    const Preference<bool> pref{QStringLiteral("k"), true};
    EXPECT_TRUE(store.get(pref));
    try {
        store.getBool(QStringLiteral("k"));
        FAIL() << "expected a state error";
    } catch (const PreferenceStateError& e) {
        EXPECT_STREQ(e.what(), "PreferenceStore not initialized. Call init() first.");
    }
    EXPECT_THROW(store.setBool(QStringLiteral("k"), true), PreferenceStateError);
    EXPECT_THROW(store.containsKey(QStringLiteral("k")), PreferenceStateError);
    EXPECT_THROW(store.keys(), PreferenceStateError);
    EXPECT_THROW(runTask(store.set(pref, false)), PreferenceStateError);
    EXPECT_THROW(runTask(store.deletePreference(pref)), PreferenceStateError);
    EXPECT_EQ(store.pendingWriteCount(), 0u);
    runTask(store.flushPendingWrites());
}

TEST_F(StoreTest, WritesAreVisibleAtOnceAndSurviveARestartWithTheirTypes)
{
    {
        auto store = open();
        store->setBool(QStringLiteral("b"), true);
        store->setInt(QStringLiteral("i"), 9007199254740993LL); // not representable as a double
        store->setDouble(QStringLiteral("d"), 0.1);
        store->setDouble(QStringLiteral("inf"), HUGE_VAL);
        store->setString(QStringLiteral("s"), QStringLiteral("Grüße \"quoted\""));
        store->setStringList(QStringLiteral("l"), {QStringLiteral("x"), QString()});
        store->setString(QStringLiteral("gone"), QStringLiteral("x"));
        store->remove(QStringLiteral("gone"));
        EXPECT_EQ(store->getInt(QStringLiteral("i")), 9007199254740993LL); // before any durable write
        EXPECT_FALSE(store->containsKey(QStringLiteral("gone")));
        runTask(store->flushPendingWrites());
        EXPECT_EQ(store->pendingWriteCount(), 0u);
    }
    auto again = open();
    EXPECT_EQ(again->getBool(QStringLiteral("b")), true);
    EXPECT_EQ(again->getInt(QStringLiteral("i")), 9007199254740993LL);
    EXPECT_EQ(again->getDouble(QStringLiteral("d")), 0.1);
    EXPECT_EQ(again->getDouble(QStringLiteral("inf")), HUGE_VAL);
    EXPECT_EQ(again->getString(QStringLiteral("s")), QStringLiteral("Grüße \"quoted\""));
    EXPECT_EQ(again->getStringList(QStringLiteral("l")), (QStringList{QStringLiteral("x"), QString()}));
    EXPECT_FALSE(again->containsKey(QStringLiteral("gone")));
    EXPECT_THROW(again->getInt(QStringLiteral("d")), PreferenceTypeError);

    // The file is plain JSON with a type tag per value, readable by another JSON reader.
    QFile json(path());
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject values = QJsonDocument::fromJson(json.readAll()).object().value(QStringLiteral("values")).toObject();
    EXPECT_EQ(values.value(QStringLiteral("b")).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("bool"));
    EXPECT_EQ(values.value(QStringLiteral("d")).toObject().value(QStringLiteral("value")).toDouble(), 0.1);
    EXPECT_EQ(values.value(QStringLiteral("l")).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("stringList"));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path()).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(StoreTest, WritesNotAwaitedAreStillWrittenWhenTheStoreCloses)
{
    {
        auto store = open();
        store->setString(QStringLiteral("late"), QStringLiteral("kept"));
    }
    EXPECT_EQ(open()->getString(QStringLiteral("late")), QStringLiteral("kept"));
}

TEST_F(StoreTest, AWriteThatEndedJustBeforeTheStoreClosesIsReportedFinished)
{
    WriteCompletion write;
    {
        auto store = open();
        write = store->setString(QStringLiteral("early"), QStringLiteral("kept"));
        QCoreApplication::processEvents(); // the file write starts on a worker
        QThreadPool::globalInstance()->waitForDone(); // and ends; its report is still queued
    }
    EXPECT_TRUE(write.succeeded());
    EXPECT_EQ(open()->getString(QStringLiteral("early")), QStringLiteral("kept"));
}

TEST_F(StoreTest, AnUnreadableFileGivesDefaultsAndIsKeptAside)
{
    {
        auto store = open();
        store->setString(QStringLiteral("a"), QStringLiteral("one"));
        runTask(store->flushPendingWrites());
    }
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray full = f.readAll();
    f.close();
    // A file cut in the middle of its content, and an interrupted atomic write that left only
    // a temporary file beside the intact one.
    const QByteArray cut = full.left(full.size() / 2);
    {
        QFile partialTemp(path() + QStringLiteral(".XyZ123"));
        ASSERT_TRUE(partialTemp.open(QIODevice::WriteOnly));
        partialTemp.write(cut);
    }
    EXPECT_EQ(open()->getString(QStringLiteral("a")), QStringLiteral("one"));

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(cut);
    f.close();
    auto store = open();
    EXPECT_FALSE(store->containsKey(QStringLiteral("a")));
    EXPECT_FALSE(store->loadProblem().isEmpty());
    const Preference<QString> pref{QStringLiteral("a"), QStringLiteral("default")};
    EXPECT_EQ(store->get(pref), QStringLiteral("default"));
    ASSERT_FALSE(store->backupPath().isEmpty());
    QFile backup(store->backupPath());
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), cut);

    // Valid JSON of another shape, and entries with unknown tags.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"({"format":"orvane-preferences","version":1,"values":{"ok":{"type":"int","value":3},)"
            R"("bad":{"type":"int","value":"x"},"odd":{"type":"map","value":{}}}})");
    f.close();
    auto partial = open();
    EXPECT_EQ(partial->getInt(QStringLiteral("ok")), 3);
    EXPECT_FALSE(partial->containsKey(QStringLiteral("bad")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[1,2,3]");
    f.close();
    EXPECT_TRUE(open()->keys().isEmpty());
}

TEST_F(StoreTest, FlushWaitsForLaterWritesAndSurvivesFailedOnes)
{
    auto store = open();
    bool flushed = false;
    auto flush = [&]() -> QCoro::Task<void> {
        co_await store->flushPendingWrites();
        flushed = true;
    };
    store->setInt(QStringLiteral("a"), 1);
    auto running = flush();
    store->setInt(QStringLiteral("b"), 2); // started while the flush waits
    EXPECT_EQ(store->pendingWriteCount(), 2u);
    ASSERT_TRUE(orvane::testing::waitUntil([&] { return flushed; }));
    EXPECT_EQ(store->pendingWriteCount(), 0u);

    // A store whose folder cannot be created: writes fail, flush does not.
    QFile blocker(dir.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferenceStore broken(dir.path() + QStringLiteral("/blocker/sub/preferences.json"));
    runTask(broken.init());
    const Preference<bool> pref{QStringLiteral("x"), false};
    WriteCompletion raw = broken.setBool(QStringLiteral("y"), true);
    EXPECT_THROW(runTask(broken.set(pref, true)), PreferenceWriteError);
    EXPECT_FALSE(runTask(raw.wait()));
    EXPECT_TRUE(broken.get(pref)); // the in-memory view kept the value
    runTask(broken.flushPendingWrites());
    EXPECT_EQ(broken.pendingWriteCount(), 0u);
}

TEST_F(StoreTest, UntypedWritesRejectUnsupportedTypes)
{
    auto store = open();
    try {
        runTask(store->setVariant(QStringLiteral("m"), QVariantMap{{QStringLiteral("a"), 1}}));
        FAIL();
    } catch (const PreferenceArgumentError& e) {
        EXPECT_EQ(std::string(e.what()), "Unsupported preference type: QVariantMap");
    }
    EXPECT_FALSE(store->containsKey(QStringLiteral("m")));
    runTask(store->setVariant(QStringLiteral("n"), 42));
    EXPECT_EQ(store->getInt(QStringLiteral("n")), 42);
}

} // namespace
