#pragma once
// A secret store that keeps secrets in memory, with a switch for "no secret service" (then
// writes answer false and the store reports itself unavailable, like the platform store when no
// secret service answers). For tests of code that takes a SecretStore.
#include "app/platform/secure_storage.h"

#include <QHash>

namespace orvane::testing {

class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::optional<QString> value;
        if (values.contains(key))
            value = values.value(key);
        co_return value;
    }
    QCoro::Task<bool> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return durable;
    }
    QCoro::Task<void> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
    bool available() const override { return durable; }

    QHash<QString, QString> values;
    bool durable = true;
};

} // namespace orvane::testing
