#include "sf_symbol_channel.h"
#include "symbol_glyph_table.h"
#include "symbol_renderer.h"

#include <orvane/testing/run_task.h>

#include <QImage>

#include <gtest/gtest.h>

namespace zerivu {
namespace {

using orvane::ChannelMap;
using orvane::ChannelValue;
using orvane::MethodResult;

class SfSymbolChannelTest : public ::testing::Test {
protected:
    MethodResult call(const QString& method, const ChannelValue& arguments)
    {
        return orvane::testing::runTask(m_caller.invoke(method, arguments));
    }
    // Decodes a PNG answer with Qt's reader.
    QImage image(const MethodResult& result)
    {
        EXPECT_TRUE(result.isSuccess()) << result.toDebugString().toStdString();
        EXPECT_TRUE(result.value().isBytes());
        QImage decoded;
        EXPECT_TRUE(decoded.loadFromData(result.value().toBytes(), "PNG"));
        return decoded.convertToFormat(QImage::Format_ARGB32);
    }
    // The most opaque pixel: a pixel fully inside the glyph.
    static QRgb inkPixel(const QImage& img)
    {
        QRgb best = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > qAlpha(best))
                    best = img.pixel(x, y);
        return best;
    }

    orvane::BinaryMessenger m_messenger;
    std::unique_ptr<orvane::MethodChannel> m_host{createSfSymbolChannel(m_messenger, nullptr)};
    orvane::MethodChannel m_caller{QString::fromLatin1(kSfSymbolChannelName), &m_messenger};
};

TEST_F(SfSymbolChannelTest, IconFontIsAvailable)
{
    ASSERT_FALSE(SymbolRenderer::iconFontFamily().isEmpty())
        << "install fonts-material-design-icons-iconfont";
}

TEST_F(SfSymbolChannelTest, NameOnlyDrawsAnOpaqueWhite18PointSymbol)
{
    const QImage img = image(call("render", ChannelMap{{"name", "play.fill"}}));
    EXPECT_EQ(img.size(), QSize(18, 18));
    const QRgb ink = inkPixel(img);
    EXPECT_EQ(qAlpha(ink), 255);
    EXPECT_EQ(qRed(ink), 255);
    EXPECT_EQ(qGreen(ink), 255);
    EXPECT_EQ(qBlue(ink), 255);
    // The surroundings stay transparent.
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
}

TEST_F(SfSymbolChannelTest, ArgumentsOfTheWrongKindCountAsAbsent)
{
    const QImage stringSize = image(call("render", ChannelMap{{"name", "heart.fill"}, {"size", "40"}, {"r", "0"}}));
    EXPECT_EQ(stringSize.size(), QSize(18, 18));
    EXPECT_EQ(qRed(inkPixel(stringSize)), 255);

    const QImage sized = image(call("render", ChannelMap{{"name", "heart.fill"}, {"size", 32}, {"scale", 2.0}}));
    EXPECT_EQ(sized.size(), QSize(32, 32)); // "scale" is not read
}

TEST_F(SfSymbolChannelTest, ColourIsAppliedSourceAtop)
{
    // Opaque colour replaces the glyph's colour.
    const QRgb red = inkPixel(image(call("render", ChannelMap{{"name", "star.fill"}, {"size", 24}, {"r", 1.0},
                                                              {"g", 0}, {"b", 0}, {"a", 1.0}})));
    EXPECT_EQ(qAlpha(red), 255);
    EXPECT_EQ(qRed(red), 255);
    EXPECT_EQ(qGreen(red), 0);
    EXPECT_EQ(qBlue(red), 0);
    // A transparent colour leaves the glyph in its own (black) colour, still opaque.
    const QRgb own = inkPixel(image(call("render", ChannelMap{{"name", "star.fill"}, {"size", 24}, {"a", 0}})));
    EXPECT_EQ(qAlpha(own), 255);
    EXPECT_EQ(qRed(own), 0);
    EXPECT_EQ(qBlue(own), 0);
    // Half alpha blends white over black halfway.
    const QRgb half = inkPixel(image(call("render", ChannelMap{{"name", "star.fill"}, {"size", 24}, {"a", 0.5}})));
    EXPECT_EQ(qAlpha(half), 255);
    EXPECT_NEAR(qRed(half), 128, 2);
}

TEST_F(SfSymbolChannelTest, RefusalsAndEmptyAnswers)
{
    EXPECT_TRUE(call("render", ChannelMap{{"name", 42}}).isNotImplemented());
    EXPECT_TRUE(call("render", ChannelMap{{"size", 18}}).isNotImplemented());
    EXPECT_TRUE(call("render", ChannelValue("play.fill")).isNotImplemented());
    EXPECT_TRUE(call("render", ChannelValue()).isNotImplemented());
    EXPECT_TRUE(call("draw", ChannelMap{{"name", "play.fill"}}).isNotImplemented());

    for (const ChannelValue& arguments :
         {ChannelValue(ChannelMap{{"name", "no.such.symbol"}}), ChannelValue(ChannelMap{{"name", ""}}),
          ChannelValue(ChannelMap{{"name", "play.fill"}, {"size", 0}}),
          ChannelValue(ChannelMap{{"name", "play.fill"}, {"size", -5}}),
          ChannelValue(ChannelMap{{"name", "play.fill"}, {"size", 1e9}})}) {
        const MethodResult result = call("render", arguments);
        EXPECT_TRUE(result.isSuccess()) << arguments.toDebugString().toStdString();
        EXPECT_TRUE(result.value().isNull()) << arguments.toDebugString().toStdString();
    }
}

TEST(SymbolGlyphTable, CoversTheApplicationsSymbolNames)
{
    EXPECT_TRUE(symbolGlyphTableIsSorted());
    for (const char* name :
         {"clock", "folder.fill", "folder", "house.fill", "house", "heart.fill", "heart", "star.fill", "star",
          "play.fill", "pause", "gearshape", "chevron.left.forwardslash.chevron.right", "puzzlepiece",
          "captions.bubble", "trash.slash", "ear.badge.checkmark", "ipad.and.iphone", "safari", "airplayvideo",
          "ellipsis", "photo", "repeat.1", "speaker.slash.fill", "pip.enter", "dot.radiowaves.left.and.right"})
        EXPECT_TRUE(glyphForSymbol(name).has_value()) << name;
    EXPECT_FALSE(glyphForSymbol("House.fill").has_value());
}

} // namespace
} // namespace zerivu
