// Every key that the application's C++ and QML sources look up with a literal key has an
// English text.
#include "app/l10n/message_table.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace orvane {
namespace {

struct KeyUse {
    QString key;
    QString file;
};

std::vector<KeyUse> literalKeyUses() {
    // `.tr("key")`, `->message(u"key", ...)`, `L10n.plural(QStringLiteral("key"), ...)`.
    static const QRegularExpression use(QStringLiteral(
        R"re((?:\.|->)\s*(?:tr|message|plural)\s*\(\s*(?:QStringLiteral\(\s*|u8?)?"([a-z][A-Za-z0-9_]*)")re"));
    std::vector<KeyUse> uses;
    const QString root = QStringLiteral(ORVANE_SOURCE_DIR);
    for (const char* folder : {"app", "host"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/l10n/tests/"))) continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = use.globalMatch(text); match.hasNext();)
                uses.push_back({match.next().captured(1), path.mid(root.size() + 1)});
        }
    }
    return uses;
}

TEST(KeyUsageTest, EveryLiteralKeyHasAnEnglishText) {
    const MessageTable* en = bundledMessageTable(QStringLiteral("en"));
    ASSERT_NE(en, nullptr);
    const std::vector<KeyUse> uses = literalKeyUses();
    // The catalogue's own function accessors are among the uses, so the scan is known to work.
    ASSERT_TRUE(std::any_of(uses.begin(), uses.end(), [](const KeyUse& u) { return u.key == "episodeCount"; }));
    for (const KeyUse& use : uses)
        EXPECT_NE(en->find(use.key), nullptr) << use.file.toStdString() << " uses the unknown key "
                                              << use.key.toStdString();
}

} // namespace
} // namespace orvane
