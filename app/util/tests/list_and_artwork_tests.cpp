#include "app/util/artwork_decode.h"
#include "app/util/enabled_first_order.h"
#include "app/util/retro_pad_buttons.h"
#include "app/util/web_diagnostics_failure.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(SmallRules, EnabledFirstDiagnosticsReasonAndPadButtons)
{
    const std::vector<std::pair<char, bool>> list = {{'A', false}, {'B', true}, {'C', false}, {'D', true}};
    std::string order;
    for (const auto& e : sortedEnabledAboveDisabled(list, [](const auto& e) { return e.second; }))
        order += e.first;
    EXPECT_EQ(order, "BDAC");
    EXPECT_TRUE(sortedEnabledAboveDisabled(std::vector<int>{}, [](int) { return true; }).empty());

    EXPECT_EQ(webDiagnosticsFailureReasonFromQuery(QString(" Mixed-Content ")), WebDiagnosticsFailureReason::mixedContent);
    EXPECT_EQ(webDiagnosticsFailureReasonFromQuery(QString("CORS")), WebDiagnosticsFailureReason::cors);
    for (const auto& none : {std::optional<QString>("mixed_content"), std::optional<QString>(""), std::optional<QString>()})
        EXPECT_EQ(webDiagnosticsFailureReasonFromQuery(none), std::nullopt);

    EXPECT_EQ(retroPadButtonFromCode(retroPadButtonCode(RetroPadButton::r3)), RetroPadButton::r3);
    EXPECT_EQ(retroPadButtonLabel(RetroPadButton::select), "Select");
}

TEST(ArtworkDecodeSizing, WidthHeightAndBound)
{
    EXPECT_EQ(ArtworkDecode::widthFor(150, 2), 300);
    EXPECT_EQ(ArtworkDecode::widthFor(150, 3), 300);
    EXPECT_EQ(ArtworkDecode::widthFor(151, 1), 160);
    EXPECT_EQ(ArtworkDecode::widthFor(10, 1), 64);
    EXPECT_EQ(ArtworkDecode::widthFor(1000, 2), 1920);
    EXPECT_EQ(ArtworkDecode::widthFor(100, 1, 300.0, 1920, 64, 1.0, 0.5), 160);
    EXPECT_EQ(ArtworkDecode::widthFor(0, 1), 64);
    EXPECT_EQ(ArtworkDecode::heightFor(101, 1), 120);

    ArtworkBoundInput unconstrained;
    EXPECT_EQ(artworkBoundFor(unconstrained, 1), (ArtworkDecodeBound{1920, std::nullopt}));
    ArtworkBoundInput heightOnly;
    heightOnly.layoutHeight = 90;
    EXPECT_EQ(artworkBoundFor(heightOnly, 2), (ArtworkDecodeBound{std::nullopt, 180}));
    ArtworkBoundInput explicitWidth;
    explicitWidth.decodeWidth = 77;
    explicitWidth.layoutWidth = 500;
    EXPECT_EQ(artworkBoundFor(explicitWidth, 2), (ArtworkDecodeBound{77, std::nullopt}));
    ArtworkBoundInput nan;
    nan.layoutWidth = std::nan("");
    nan.maxConstraintWidth = 200;
    EXPECT_EQ(artworkBoundFor(nan, 1), (ArtworkDecodeBound{200, std::nullopt}));
}

TEST(ArtworkDecodeSizing, RememberedBoundsAreCapped)
{
    ArtworkDecode::clearBounds();
    ArtworkDecode::rememberBound("u", 300, std::nullopt);
    ArtworkDecode::rememberBound("u", 600, std::nullopt);
    ArtworkDecode::rememberBound("v", std::nullopt, std::nullopt);
    EXPECT_EQ(ArtworkDecode::boundsFor("u").size(), 2);
    EXPECT_EQ(ArtworkDecode::rememberedUrlCount(), 1);
    for (int i = 1; i < 4096; ++i)
        ArtworkDecode::rememberBound(QString::number(i), 64, std::nullopt);
    EXPECT_EQ(ArtworkDecode::rememberedUrlCount(), 4096);
    ArtworkDecode::rememberBound("u", 900, std::nullopt); // known URL: no clearing
    EXPECT_EQ(ArtworkDecode::rememberedUrlCount(), 4096);
    ArtworkDecode::rememberBound("new", 64, std::nullopt);
    EXPECT_EQ(ArtworkDecode::rememberedUrlCount(), 1);
    ArtworkDecode::clearBounds();
}
