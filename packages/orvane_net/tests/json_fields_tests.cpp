#include "orvane_net/json_fields.h"

#include <QJsonDocument>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace orvane;

namespace {

// Equal values of the same kind all the way down (QVariant's own == also calls 1 and 1.0 equal).
::testing::AssertionResult sameVariant(const QVariant& a, const QVariant& b, const QString& path = QStringLiteral("$"))
{
    if (a.metaType() != b.metaType())
        return ::testing::AssertionFailure() << path.toStdString() << ": " << a.metaType().name() << " vs "
                                             << b.metaType().name();
    if (a.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap();
        const QVariantMap y = b.toMap();
        if (x.keys() != y.keys())
            return ::testing::AssertionFailure() << path.toStdString() << ": keys differ";
        for (auto it = x.cbegin(); it != x.cend(); ++it)
            if (auto r = sameVariant(it.value(), y.value(it.key()), path + QLatin1Char('.') + it.key()); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
    if (a.metaType().id() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return ::testing::AssertionFailure() << path.toStdString() << ": lengths differ";
        for (qsizetype i = 0; i < x.size(); ++i)
            if (auto r = sameVariant(x[i], y[i], path + QStringLiteral("[%1]").arg(i)); !r)
                return r;
        return ::testing::AssertionSuccess();
    }
    if (a != b)
        return ::testing::AssertionFailure() << path.toStdString() << ": " << a.toString().toStdString() << " vs "
                                             << b.toString().toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

// Each document converted directly gives what Qt's own JSON reader gives for its text.
TEST(JsonToVariant, MatchesQtsJsonReader)
{
    const char* documents[] = {
        R"({})",
        R"([])",
        R"({"Name": "Film", "Id": "f1", "IsFolder": false, "Played": true, "Missing": null})",
        R"({"RunTimeTicks": 72000000000, "Index": -3, "CommunityRating": 7.25, "Whole": 2.0, "Exp": 1e3, "Small": 1.25e-2, "Zero": -0.0})",
        R"({"Big": 9223372036854775807, "Small": -9223372036854775808, "Huge": 18446744073709551615})",
        R"({"Title": "Bücher – 日本語 \"quoted\" \\ \n tab\t", "Emoji": "🎬"})",
        R"({"ImageTags": {"Primary": "abc", "Thumb": "def"}, "BackdropImageTags": ["b1", "b2"],
            "UserData": {"PlaybackPositionTicks": 0, "PlayedPercentage": 12.5, "IsFavorite": true},
            "People": [{"Name": "A", "Role": null}, [], [[1, 2], {"x": []}]]})",
        R"({"b": 1, "a": 2, "c": {"z": 1, "y": 2}})",
        R"([1, "two", 3.5, null, true, {"k": [false]}])",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        const QVariant expected = QJsonDocument::fromJson(QByteArray(text)).toVariant();
        ASSERT_TRUE(expected.isValid());
        EXPECT_TRUE(sameVariant(jsonToVariant(Json::parse(text)), expected));
    }
}

TEST(JsonToVariant, ScalarsAndValuesBuiltInCode)
{
    EXPECT_EQ(jsonToVariant(Json("x")).toString(), QStringLiteral("x"));
    EXPECT_EQ(jsonToVariant(Json(42)).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(jsonToVariant(Json(42u)).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(jsonToVariant(Json(0.5)).metaType().id(), QMetaType::Double);
    EXPECT_EQ(jsonToVariant(Json(std::numeric_limits<double>::infinity())).metaType().id(), QMetaType::Double);
    EXPECT_EQ(jsonToVariant(Json(0x1p63)).metaType().id(), QMetaType::Double);
    EXPECT_EQ(jsonToVariant(Json(true)).metaType().id(), QMetaType::Bool);
    EXPECT_EQ(jsonToVariant(Json(nullptr)).metaType().id(), QMetaType::Nullptr);
    // A record assembled in code (not parsed) converts like its text would.
    Json hub = Json::object();
    hub["Name"] = "Live TV";
    hub["Type"] = "LiveTvHub";
    hub["Count"] = 3;
    const QVariantMap map = jsonToVariant(hub).toMap();
    EXPECT_EQ(map.value(QStringLiteral("Name")).toString(), QStringLiteral("Live TV"));
    EXPECT_EQ(map.value(QStringLiteral("Count")).toLongLong(), 3);
    EXPECT_TRUE(sameVariant(jsonToVariant(hub), QJsonDocument::fromJson(QByteArray::fromStdString(hub.dump())).toVariant()));
}
