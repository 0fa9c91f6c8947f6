#pragma once
// The message texts the shared utilities build labels from, by catalogue key. The message
// catalogue of the application implements this; englishUtilMessages() holds the English texts.
#include <QString>
#include <QStringList>

namespace orvane {

class UtilMessages {
public:
    virtual ~UtilMessages() = default;
    // The text of a key with "%1", "%2", ... replaced by the arguments; the key itself when
    // the catalogue has no such entry.
    virtual QString text(const QString& key, const QStringList& args = {}) const = 0;
};

const UtilMessages& englishUtilMessages();

} // namespace orvane
