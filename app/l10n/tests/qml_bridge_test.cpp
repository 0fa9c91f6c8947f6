#include "app/l10n/app_localizations_qml.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <memory>

namespace orvane {
namespace {

TEST(AppLocalizationsQmlTest, QmlLooksUpPlainTextsMessagesAndPlurals) {
    AppLocalizationsQml l10n(lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en"))));
    registerAppLocalizationsQml(&l10n);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Orvane.L10n
        QtObject {
            property string plain: L10n.tr("favorites")
            property string message: L10n.message("audiobookChapterIndicator", [2, 9])
            property string plural: L10n.plural("chapterCount", 1)
            property string pluralWithOthers: L10n.plural("autoDownloadLastCheck", 4, ["today"])
            property string locale: L10n.localeName
        })",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("plain").toString(), "Favorites");
    EXPECT_EQ(object->property("message").toString(), "Chapter 2 of 9");
    EXPECT_EQ(object->property("plural").toString(), "1 chapter");
    EXPECT_EQ(object->property("pluralWithOthers").toString(), "Last check today: 4 episodes queued");
    EXPECT_EQ(object->property("locale").toString(), "en");

    QSignalSpy changed(&l10n, &AppLocalizationsQml::catalogueChanged);
    l10n.setCatalogue(lookupAppLocalizations(AppLocale::fromName(QStringLiteral("en_GB"))));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(object->property("locale").toString(), "en_GB");

    // A second engine (a window of its own, a scene test after another) reads the same catalogue.
    QQmlEngine second;
    QQmlComponent again(&second);
    again.setData("import QtQml\nimport Orvane.L10n\nQtObject { property string locale: L10n.localeName }", QUrl());
    std::unique_ptr<QObject> other(again.create());
    ASSERT_TRUE(other) << again.errorString().toStdString();
    EXPECT_EQ(other->property("locale").toString(), "en_GB");
}

} // namespace
} // namespace orvane
