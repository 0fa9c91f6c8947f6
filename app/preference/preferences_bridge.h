#pragma once
// The settings as QML sees them: values by key (enumerations as their names), writes by key,
// and a revision that changes with every notification so that bindings re-read.
//   Text { text: prefs.revision, prefs.value("pref_clock_behavior") }
// The start-up wiring registers one instance as a QML singleton.
#include <QObject>
#include <QVariant>

namespace orvane {

class UserPreferences;

class PreferencesBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    explicit PreferencesBridge(UserPreferences& preferences, QObject* parent = nullptr);

    int revision() const { return revision_; }
    Q_INVOKABLE QVariant value(const QString& key) const;
    // Accepted names of an enumerated setting, in declaration order; empty for other settings.
    Q_INVOKABLE QStringList enumValues(const QString& key) const;
    // Starts the write; a failure is reported through writeFailed.
    Q_INVOKABLE void setValue(const QString& key, const QVariant& value);

Q_SIGNALS:
    void changed();
    void writeFailed(const QString& key, const QString& message);

private:
    UserPreferences& preferences_;
    int revision_ = 0;
};

} // namespace orvane
