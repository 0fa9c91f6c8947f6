// Icon look-ups and the host's symbol renderings, cached for the run (failures too).
#include "app/ui/components/adaptive_icons.h"

#include <orvane/testing/wait_until.h>
#include <toolkit/binary_messenger.h>
#include <toolkit/method_channel.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using testing::waitUntil;

TEST(AdaptiveIcons, Tables)
{
    EXPECT_EQ(materialIconCodepoint("settings"), char32_t(0xe8b8));
    EXPECT_EQ(materialIconCodepoint("home_rounded"), materialIconCodepoint("home")) << "style suffixes fall back";
    EXPECT_FALSE(materialIconCodepoint("no_such_icon"));
    EXPECT_EQ(sfSymbolNameFor("settings"), "gearshape");
    EXPECT_EQ(sfSymbolNameFor("folder_open"), "folder");
    EXPECT_FALSE(sfSymbolNameFor("no_such_icon"));
    EXPECT_EQ(cupertinoGlyphFor("lock"), "padlock");
    EXPECT_EQ(cupertinoGlyphFor("no_such_icon"), "no_such_icon");
    EXPECT_EQ(appleSettingsIconColor("lock").rgba(), 0xFF8E8E93);
    EXPECT_EQ(appleSettingsIconColorForCodepoint("unlisted", 57344).rgba(), 0xFFAF52DE);
    EXPECT_EQ(appleSettingsIconColor("settings").rgba(), appleSettingsIconColorForCodepoint("settings", 0xe8b8).rgba());
    EXPECT_EQ(MaterialIcons().glyph("settings"), QString(QChar(0xe8b8)));
}

TEST(AdaptiveIcons, RenderingsAreAskedOncePerNameSizeScaleAndColour)
{
    BinaryMessenger messenger;
    MethodChannel host(QStringLiteral("orvane/sf_symbols"), &messenger);
    int calls = 0;
    host.setMethodCallHandler([&](const MethodCall& call, MethodResultReply reply) {
        ++calls;
        if (call.argument("name").toString() == QLatin1String("gearshape"))
            reply.success(ChannelValue::bytes(QByteArray("PNG") + QByteArray::number(call.argument("r").toDouble())));
        else
            reply.error(QStringLiteral("unknown"), QStringLiteral("no symbol"));
    });
    SfSymbolRenderer renderer(&messenger);
    std::vector<std::optional<QByteArray>> answers;
    auto keep = [&](const std::optional<QByteArray>& png) { answers.push_back(png); };
    renderer.render("gearshape", Qt::white, 18, 2, keep);
    renderer.render("gearshape", Qt::white, 18, 2, keep); // shares the pending call
    renderer.render("gearshape", Qt::black, 18, 2, keep);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(answers[0], QByteArray("PNG1"));
    EXPECT_EQ(answers[2], QByteArray("PNG0"));

    renderer.render("nothing.here", Qt::white, 18, 2, keep);
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 4; }));
    EXPECT_FALSE(answers[3]);
    renderer.render("nothing.here", Qt::white, 18, 2, keep);
    EXPECT_EQ(answers.size(), 5u) << "a failed rendering answers at once from the cache";
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(SfSymbolRenderer::renderKey("gearshape", 18, 2, Qt::white), "gearshape|18|2|4294967295");
}

} // namespace
} // namespace orvane
