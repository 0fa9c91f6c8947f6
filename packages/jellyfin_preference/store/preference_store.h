#pragma once
// PreferenceStore: the only gateway between the application and the persistent key-value
// store. Raw typed reads and writes by key, typed reads and writes through declarations
// (which forgive stored values of the wrong type), and the set of writes still in flight so
// that the application can wait for them before it is suspended (flushPendingWrites).
//
// Reads are synchronous and served from memory; a read that follows a write sees the written
// value at once, even before the durable copy is written.
#include "../preference_base.h"
#include "../preference_enum.h"
#include "typed_key_value_store.h"
#include "write_completion.h"

#include <QCoroTask>
#include <QVariant>

#include <memory>
#include <optional>

namespace orvane {

class PreferenceStore {
public:
    static constexpr const char* kNotInitializedMessage = "PreferenceStore not initialized. Call init() first.";
    static constexpr const char* kUnsupportedTypeMessage = "Unsupported preference type: ";

    // `filePath` empty: the default file under $XDG_CONFIG_HOME/orvane/.
    explicit PreferenceStore(QString filePath = {});
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // "$XDG_CONFIG_HOME/orvane/preferences.json" ($HOME/.config when the variable is unset).
    static QString defaultFilePath();
    const QString& filePath() const { return filePath_; }

    // Opens the persistent store. Called once, right after construction.
    QCoro::Task<void> init();
    bool isInitialized() const { return prefs_ != nullptr; }
    // What opening the durable copy met (an unreadable file set aside), empty when it was fine.
    QString loadProblem() const;
    QString backupPath() const;

    // Raw reads: the stored value, or nothing when the key is missing. A key holding a value of
    // another type throws PreferenceTypeError; before init() PreferenceStateError.
    std::optional<bool> getBool(const QString& key) const;
    std::optional<std::int64_t> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    // The stored value with its type, whatever that is.
    std::optional<PreferenceValue> getValue(const QString& key) const;
    bool containsKey(const QString& key) const;
    QStringList keys() const;

    // Raw writes: change the in-memory view at once, register the write as pending and return
    // its completion (true on success). Before init() they throw PreferenceStateError.
    WriteCompletion setBool(const QString& key, bool value);
    WriteCompletion setInt(const QString& key, std::int64_t value);
    WriteCompletion setDouble(const QString& key, double value);
    WriteCompletion setString(const QString& key, const QString& value);
    WriteCompletion setStringList(const QString& key, const QStringList& value);
    WriteCompletion setValue(const QString& key, const PreferenceValue& value);
    WriteCompletion remove(const QString& key);

    // Typed read through a declaration: the stored value read as the declaration's type, or the
    // declaration's default. Never throws.
    template <typename T>
    T get(const Preference<T>& preference) const;
    template <typename E>
    E get(const EnumPreference<E>& preference) const;

    // Typed write through a declaration; completes when the durable write has completed and
    // throws PreferenceWriteError when it failed.
    template <typename T>
    QCoro::Task<void> set(const Preference<T>& preference, T value);
    template <typename E>
    QCoro::Task<void> set(const EnumPreference<E>& preference, E value);
    // Write of a value that arrives untyped (from QML): bool, integer, double, text or list of
    // texts; any other type throws PreferenceArgumentError and stores nothing.
    QCoro::Task<void> setVariant(const QString& key, const QVariant& value);
    static PreferenceValue preferenceValueFromVariant(const QVariant& value);

    // Removes the declaration's key; removing a missing key is not a failure.
    QCoro::Task<void> deletePreference(const PreferenceKey& preference);

    // Completes once no write is pending, including writes started while it waits. Never fails.
    QCoro::Task<void> flushPendingWrites();
    std::size_t pendingWriteCount() const { return pending_->size(); }

private:
    TypedKeyValueStore& requirePrefs() const;
    WriteCompletion trackWrite(WriteCompletion write);
    static QCoro::Task<void> awaitWrite(WriteCompletion write);

    std::optional<std::int64_t> readInt(const PreferenceValue& raw) const;
    template <typename E>
    E getEnumDynamic(const EnumPreference<E>& preference) const;

    QString filePath_;
    std::unique_ptr<TypedKeyValueStore> prefs_;
    std::shared_ptr<std::vector<WriteCompletion>> pending_ = std::make_shared<std::vector<WriteCompletion>>();
};

// ---- template implementation ----

namespace detail {
std::optional<std::int64_t> intFromStoredText(const QString& text);
std::optional<std::int64_t> intFromStoredDouble(double value);
std::optional<bool> boolFromStoredText(const QString& text);
std::optional<double> doubleFromStoredText(const QString& text);
} // namespace detail

template <typename T>
T PreferenceStore::get(const Preference<T>& preference) const
{
    try {
        if (!prefs_)
            return preference.defaultValue();
        const auto raw = prefs_->value(preference.key());
        if (!raw)
            return preference.defaultValue();
        if constexpr (std::is_same_v<T, std::int64_t>) {
            if (auto v = readInt(*raw))
                return *v;
        } else if constexpr (std::is_same_v<T, double>) {
            if (auto i = std::get_if<std::int64_t>(&*raw))
                return static_cast<double>(*i);
            if (auto d = std::get_if<double>(&*raw))
                return *d;
            if (auto s = std::get_if<QString>(&*raw)) {
                if (auto v = detail::doubleFromStoredText(*s))
                    return *v;
            }
        } else if constexpr (std::is_same_v<T, bool>) {
            if (auto b = std::get_if<bool>(&*raw))
                return *b;
            if (auto s = std::get_if<QString>(&*raw)) {
                if (auto v = detail::boolFromStoredText(*s))
                    return *v;
            }
        } else {
            if (auto v = std::get_if<T>(&*raw))
                return *v;
        }
    } catch (...) {
    }
    return preference.defaultValue();
}

template <typename E>
E PreferenceStore::get(const EnumPreference<E>& preference) const
{
    return getEnumDynamic(preference);
}

template <typename E>
E PreferenceStore::getEnumDynamic(const EnumPreference<E>& preference) const
{
    try {
        if (!prefs_)
            return preference.defaultValue();
        auto text = getString(preference.key());
        if (!text || text->isEmpty())
            return preference.defaultValue();
        if (preference.key() == QLatin1String("pref_auto_login_behavior") && *text == QLatin1String("specificUser")) {
            // The value "specificUser" left the enumeration; its successor is "currentUser".
            prefs_->set(preference.key(), PreferenceValue{QStringLiteral("currentUser")});
            text = QStringLiteral("currentUser");
        }
        if (auto v = enumFromName(*text, preference.values()))
            return *v;
    } catch (...) {
    }
    return preference.defaultValue();
}

template <typename T>
QCoro::Task<void> PreferenceStore::set(const Preference<T>& preference, T value)
{
    WriteCompletion write = setValue(preference.key(), PreferenceValue{std::move(value)});
    co_await awaitWrite(write);
}

template <typename E>
QCoro::Task<void> PreferenceStore::set(const EnumPreference<E>& preference, E value)
{
    WriteCompletion write = setString(preference.key(), enumName(value));
    co_await awaitWrite(write);
}

} // namespace orvane
