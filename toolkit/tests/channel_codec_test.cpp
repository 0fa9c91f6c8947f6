// The value type and its codec: kinds survive the trip through bytes, malformed input is
// refused with an error instead of a crash.
#include "channel_value.h"
#include "standard_message_codec.h"

#include <QJSEngine>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvane;

namespace {

ChannelValue roundTrip(const ChannelValue& value)
{
    const DecodeResult decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
    EXPECT_TRUE(decoded.ok()) << decoded.error.toStdString();
    return decoded.value;
}

} // namespace

TEST(ChannelCodec, ScalarsKeepTheirKind)
{
    struct Case {
        const char* name;
        ChannelValue value;
        ChannelValue::Type type;
    };
    const Case cases[] = {
        {"null", ChannelValue(), ChannelValue::Type::Null},
        {"true", true, ChannelValue::Type::Bool},
        {"false", false, ChannelValue::Type::Bool},
        {"int zero", 0, ChannelValue::Type::Int},
        {"int32 min", std::numeric_limits<qint32>::min(), ChannelValue::Type::Int},
        {"int beyond 32 bits", qint64(1) << 40, ChannelValue::Type::Int},
        {"int64 min", std::numeric_limits<qint64>::min(), ChannelValue::Type::Int},
        {"int64 max", std::numeric_limits<qint64>::max(), ChannelValue::Type::Int},
        {"integral double", 1.0, ChannelValue::Type::Double},
        {"negative zero", -0.0, ChannelValue::Type::Double},
        {"infinity", std::numeric_limits<double>::infinity(), ChannelValue::Type::Double},
        {"nan", std::nan(""), ChannelValue::Type::Double},
        {"empty string", "", ChannelValue::Type::String},
        {"unicode", QStringLiteral(u"Größe — 日本語 🎬"), ChannelValue::Type::String},
        {"embedded nul", QString(QChar(0)) + QStringLiteral("x"), ChannelValue::Type::String},
        {"empty bytes", QByteArray(), ChannelValue::Type::Bytes},
        {"bytes", QByteArray("\x00\xff\x10", 3), ChannelValue::Type::Bytes},
        {"300-byte string (uint16 size)", QString(300, QLatin1Char('a')), ChannelValue::Type::String},
        {"70000 bytes (uint32 size)", QByteArray(70000, '\x7f'), ChannelValue::Type::Bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelValue back = roundTrip(c.value);
        EXPECT_EQ(back.type(), c.type);
        EXPECT_EQ(back, c.value);
    }
    EXPECT_TRUE(std::signbit(roundTrip(-0.0).toDouble()));
}

TEST(ChannelCodec, IntAndDoubleStayDistinct)
{
    EXPECT_NE(ChannelValue(1), ChannelValue(1.0));
    EXPECT_TRUE(roundTrip(1).isInt());
    EXPECT_TRUE(roundTrip(1.0).isDouble());
    // toDouble reads an int; toInt never reads a double.
    EXPECT_EQ(ChannelValue(3).toDouble(), 3.0);
    EXPECT_EQ(ChannelValue(3.7).toInt(-1), -1);
}

TEST(ChannelCodec, BytesListsAndTypedArraysStayDistinct)
{
    const ChannelValue bytes = QByteArray("\x01\x02", 2);
    const ChannelValue list = ChannelList{1, 2};
    const ChannelValue int32s = std::vector<std::int32_t>{1, 2, -7};
    const ChannelValue int64s = std::vector<std::int64_t>{1, std::numeric_limits<std::int64_t>::max()};
    const ChannelValue float32s = std::vector<float>{0.5f, -1.25f};
    const ChannelValue float64s = std::vector<double>{0.1, 1e300};
    const ChannelValue uint8s = std::vector<std::uint8_t>{1, 2};

    EXPECT_NE(bytes, list);
    EXPECT_EQ(uint8s, bytes); // bytes are the uint8 array
    for (const ChannelValue& v : {bytes, list, int32s, int64s, float32s, float64s}) {
        SCOPED_TRACE(v.typeName());
        const ChannelValue back = roundTrip(v);
        EXPECT_EQ(back.type(), v.type());
        EXPECT_EQ(back, v);
    }
    EXPECT_EQ(roundTrip(int64s).toInt64Array()[1], std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(roundTrip(float32s).toFloat32Array(), (std::vector<float>{0.5f, -1.25f}));
    // Empty typed arrays keep their kind too.
    EXPECT_TRUE(roundTrip(std::vector<float>{}).isFloat32Array());
    EXPECT_TRUE(roundTrip(std::vector<std::int32_t>{}).isInt32Array());
}

TEST(ChannelCodec, NestedMapsKeepInsertionOrderAndAnyKeys)
{
    ChannelMap inner{{"z", 1}, {"a", 2}, {"m", ChannelList{}}};
    ChannelMap outer{{"zeta", inner},
                     {"alpha", ChannelMap{}},
                     {"list", ChannelList{ChannelList{}, ChannelMap{{"k", "v"}}, QByteArray()}},
                     {7, "int key"},
                     {2.5, "double key"},
                     {QByteArray("b"), "bytes key"}};
    const ChannelValue back = roundTrip(outer);
    ASSERT_TRUE(back.isMap());
    EXPECT_EQ(back, ChannelValue(outer));
    EXPECT_EQ(back.toMap().stringKeys(), (QStringList{"zeta", "alpha", "list"}));
    EXPECT_EQ(back["zeta"].toMap().stringKeys(), (QStringList{"z", "a", "m"}));
    EXPECT_EQ(back.toMap().value(ChannelValue(7)).toString(), "int key");
    EXPECT_TRUE(back.toMap().value(ChannelValue(7.0)).isNull()); // the int key is not the double key
    EXPECT_EQ(back.toMap().value(ChannelValue(2.5)).toString(), "double key");
    EXPECT_TRUE(back["alpha"].isMap());
    EXPECT_EQ(back["alpha"].size(), 0);
    EXPECT_TRUE(back["list"].at(0).isList());
    EXPECT_EQ(back["list"].at(1)["k"].toString(), "v");
    EXPECT_TRUE(back["list"].at(2).isBytes());
    // Same entries in another order are a different map.
    EXPECT_NE(ChannelValue(ChannelMap{{"a", 1}, {"b", 2}}), ChannelValue(ChannelMap{{"b", 2}, {"a", 1}}));
}

TEST(ChannelCodec, MapInsertReplacesInPlaceAndBuildersCopyOnWrite)
{
    ChannelValue v;
    v.insert("a", 1);
    v.insert("b", 2);
    v.insert("a", 3);
    EXPECT_EQ(v.toMap().stringKeys(), (QStringList{"a", "b"}));
    EXPECT_EQ(v["a"].toInt(), 3);

    const ChannelValue copy = v;
    v.insert("c", 4);
    EXPECT_EQ(copy.size(), 2);
    EXPECT_EQ(v.size(), 3);
    EXPECT_FALSE(ChannelValue(5).insert("x", 1));

    // A large map decodes with its order intact and without quadratic lookups.
    ChannelMap big;
    for (int i = 0; i < 20000; ++i)
        big.insert(QStringLiteral("key%1").arg(i), i);
    const ChannelValue back = roundTrip(big);
    EXPECT_EQ(back.size(), 20000);
    EXPECT_EQ(back["key19999"].toInt(), 19999);
    EXPECT_EQ(back.toMap().entries()[123].first.toString(), "key123");
}

TEST(ChannelCodec, MalformedInputGivesAnError)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"unknown type", QByteArray("\x63", 1)},
        {"large int type", QByteArray("\x05\x01\x31", 3)},
        {"truncated int32", QByteArray("\x03\x01\x02", 3)},
        {"truncated int64", QByteArray("\x04\x01\x02\x03\x04", 5)},
        {"truncated double", QByteArray("\x06\x00", 2)},
        {"string longer than input", QByteArray("\x07\x05" "abc", 5)},
        {"truncated uint16 size", QByteArray("\x07\xfe\x01", 3)},
        {"huge uint32 size", QByteArray("\x08\xff\xff\xff\xff\xff", 6)},
        {"invalid utf-8", QByteArray("\x07\x02\xc3\x28", 4)},
        {"int32 array cut mid-element", QByteArray("\x09\x02\x01\x00\x00\x00\x02\x00", 8)},
        {"float64 array count too large", QByteArray("\x0b\xff\xff\xff\xff\x7f", 6)},
        {"list count beyond input", QByteArray("\x0c\xff\xff\xff\xff\x0f", 6)},
        {"list missing element", QByteArray("\x0c\x02\x00", 3)},
        {"map missing value", QByteArray("\x0d\x01\x00", 3)},
        {"trailing bytes", QByteArray("\x00\x00", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodeResult r = StandardMessageCodec::decode(c.bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(r.value.isNull());
    }
    // Nesting is bounded: a deep tower of one-element lists is refused, not recursed into.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep.append("\x0c\x01", 2);
    deep.append('\x00');
    EXPECT_FALSE(StandardMessageCodec::decode(deep).ok());
}

TEST(ChannelCodec, RandomMutationsNeverCrashOrOverRead)
{
    const ChannelValue sample = ChannelMap{
        {"type", "state"},
        {"position", 12.5},
        {"tracks", ChannelList{ChannelMap{{"id", 1}, {"lang", "eng"}}, ChannelMap{{"id", 2}, {"lang", "jpn"}}}},
        {"levels", std::vector<float>{0.1f, 0.2f}},
        {"ids", std::vector<std::int64_t>{1, 2, 3}},
        {"blob", QByteArray(40, 'x')},
    };
    const QByteArray encoded = StandardMessageCodec::encode(sample);
    QRandomGenerator rng(20260117);
    int refused = 0;
    for (int round = 0; round < 5000; ++round) {
        QByteArray mutated = encoded;
        switch (rng.bounded(3)) {
        case 0: mutated.truncate(rng.bounded(mutated.size())); break;
        case 1:
            for (int i = 0, n = 1 + rng.bounded(4); i < n; ++i)
                mutated[rng.bounded(mutated.size())] = static_cast<char>(rng.bounded(256));
            break;
        default:
            mutated.insert(rng.bounded(mutated.size()), static_cast<char>(rng.bounded(256)));
            break;
        }
        // Copy into an exactly-sized heap buffer so that a sanitizer build catches over-reads.
        const QByteArray exact(mutated.constData(), mutated.size());
        const DecodeResult r = StandardMessageCodec::decode(exact);
        if (!r.ok()) {
            ++refused;
            EXPECT_FALSE(r.error.isEmpty());
        }
        // The envelope readers take the same bytes safely.
        (void)StandardMethodCodec::decodeEnvelope(exact);
        (void)StandardMethodCodec::decodeMethodCall(exact);
    }
    EXPECT_GT(refused, 1000);
}

TEST(ChannelCodec, EnvelopesCarryCallsAndResults)
{
    const MethodCall call{"setSource", ChannelMap{{"url", "http://127.0.0.1/a.mkv"}, {"start", 0}}};
    const auto decoded = StandardMethodCodec::decodeMethodCall(StandardMethodCodec::encodeMethodCall(call));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->method, "setSource");
    EXPECT_EQ(decoded->arguments, call.arguments);

    const MethodResult results[] = {
        MethodResult::success(),
        MethodResult::success(ChannelList{1, 2.0}),
        MethodResult::error("bad_args"),
        MethodResult::error("open_failed", "cannot open", ChannelMap{{"path", "/x"}}),
        MethodResult::notImplemented(),
    };
    for (const MethodResult& r : results) {
        SCOPED_TRACE(r.toDebugString().toStdString());
        EXPECT_EQ(StandardMethodCodec::decodeEnvelope(StandardMethodCodec::encodeResult(r)), r);
    }

    QString error;
    EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(StandardMessageCodec::encode(42), &error));
    EXPECT_FALSE(error.isEmpty());
    const MethodResult bad = StandardMethodCodec::decodeEnvelope(QByteArray("\x02\x00", 2));
    EXPECT_TRUE(bad.isError());
    EXPECT_EQ(bad.errorCode(), "codec_error");
}

TEST(ChannelValueVariant, ConvertsAtTheQmlBoundary)
{
    const ChannelValue value = ChannelMap{{"n", 1}, {"d", 1.5}, {"s", "x"}, {"b", QByteArray("ab")},
                                          {"l", ChannelList{true, ChannelValue()}}, {"f", std::vector<float>{0.5f}}};
    const QVariant v = value.toVariant();
    const QVariantMap m = v.toMap();
    EXPECT_EQ(m.value("n").metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(m.value("d").toDouble(), 1.5);
    EXPECT_EQ(m.value("b").toByteArray(), QByteArray("ab"));
    EXPECT_EQ(m.value("l").toList().value(1).metaType(), QMetaType::fromType<std::nullptr_t>());

    // Back from QVariant: ints stay ints, doubles stay doubles, maps become maps.
    const ChannelValue back = ChannelValue::fromVariant(v);
    EXPECT_TRUE(back["n"].isInt());
    EXPECT_TRUE(back["d"].isDouble());
    EXPECT_TRUE(back["b"].isBytes());
    EXPECT_TRUE(back["l"].at(1).isNull());
    EXPECT_EQ(back["f"].at(0).toDouble(), 0.5);
    // Empty values keep their kind; only an invalid or null QVariant is null.
    EXPECT_TRUE(ChannelValue::fromVariant(QVariant(QString())).isString());
    EXPECT_TRUE(ChannelValue::fromVariant(QVariant(QByteArray())).isBytes());
    EXPECT_TRUE(ChannelValue::fromVariant(QVariant()).isNull());
    EXPECT_TRUE(ChannelValue::fromVariant(QVariant::fromValue(QList<qint64>{1, 2})).at(1).isInt());

    // Values coming from QML/JavaScript.
    QJSEngine engine;
    const QJSValue js = engine.evaluate(QStringLiteral("({ zoomMode: 'fit', count: 3, ratio: 0.5, tags: ['a', 'b'], none: null })"));
    const ChannelValue fromJs = ChannelValue::fromVariant(QVariant::fromValue(js));
    EXPECT_EQ(fromJs["zoomMode"].toString(), "fit");
    EXPECT_EQ(fromJs["count"].toDouble(), 3.0);
    EXPECT_EQ(fromJs["ratio"].toDouble(), 0.5);
    EXPECT_EQ(fromJs["tags"].toStringList(), (QStringList{"a", "b"}));
    EXPECT_TRUE(fromJs["none"].isNull());
    EXPECT_TRUE(fromJs.contains("none"));
}
