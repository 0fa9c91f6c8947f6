// Theme documents: reading, validation messages, writing in key order and round trips.
#include <orvane_design/builtin_themes.h>
#include <orvane_design/theme_document.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable QString values in failure output.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace orvane {
namespace {

using Json = nlohmann::ordered_json;

// A small valid document; tests change one field of it.
Json minimalDoc()
{
    Json colors = Json::object();
    for (const char* key :
         {"background", "onBackground", "surface", "onSurface", "surfaceVariant", "scrim", "accent", "onAccent",
          "buttonNormal", "buttonFocused", "buttonDisabled", "buttonActive", "onButtonNormal", "onButtonFocused",
          "onButtonDisabled", "inputBackground", "inputFocused", "inputBorder", "inputBorderFocused", "rangeTrack",
          "rangeProgress", "rangeThumb", "seekbarBuffered", "badgeBackground", "onBadge", "badgeUnplayed",
          "badgeWatched", "recordingActive", "recordingScheduled"})
        colors[key] = "#FF112233";
    Json doc = Json::object();
    doc["id"] = "mine";
    doc["displayName"] = "Mine";
    doc["colors"] = colors;
    doc["borders"] = Json{{"cardRadius", 8}, {"chipRadius", 8}, {"chipBackground", "#00000000"}};
    return doc;
}

ThemeSpec readWith(const std::function<void(Json&)>& change)
{
    Json doc = minimalDoc();
    change(doc);
    return ThemeSpec::fromJson(doc);
}

QString failureOf(const std::function<void(Json&)>& change)
{
    try {
        readWith(change);
    } catch (const ThemeSpecParseException& e) {
        return e.message();
    }
    return QStringLiteral("<no ThemeSpecParseException>");
}

TEST(ThemeSpecTest, BuiltInThemesRoundTripExactly)
{
    ASSERT_EQ(BuiltinThemes::all().size(), 4u);
    for (const ThemeSpec& spec : BuiltinThemes::all()) {
        SCOPED_TRACE(spec.id.toStdString());
        const Json written = spec.toJson();
        const ThemeSpec reread = ThemeSpec::fromJson(written);
        EXPECT_EQ(reread, spec);
        EXPECT_EQ(reread.toJson().dump(), written.dump());
        // Through text as well, as documents travel.
        const auto fromText = ThemeSpec::tryFromJsonText(QByteArray::fromStdString(written.dump(2)));
        ASSERT_TRUE(fromText.has_value());
        EXPECT_EQ(*fromText, spec);
    }
}

TEST(ThemeSpecTest, WritesKeysInDocumentOrder)
{
    const ThemeSpec& neon = BuiltinThemes::all()[1];
    const Json j = neon.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"schemaVersion", "id", "displayName", "fontFamily", "textGlow",
                                              "navColorCycle", "transparentNavbarSurface", "colors", "borders",
                                              "semantic", "book"}));
    std::vector<std::string> borderKeys;
    for (auto it = j["borders"].begin(); it != j["borders"].end(); ++it)
        borderKeys.push_back(it.key());
    EXPECT_EQ(borderKeys, (std::vector<std::string>{"cardBorder", "chipBorder", "focusBorder", "cardRadius",
                                                    "chipRadius", "chipBackground", "focusGlow", "navBorder"}));
    EXPECT_EQ(j["colors"].size(), 30u); // 29 required + error
    EXPECT_EQ(j["colors"]["error"], "#FFFF003C");
    EXPECT_EQ(j["borders"]["chipBorder"].dump(), R"({"color":"#CCFF2E92","width":1.2})");
    EXPECT_EQ(j["borders"]["cardRadius"].dump(), "10.0");
    EXPECT_EQ(j["textGlow"].dump(), R"([{"color":"#6600E5FF","blurRadius":8.0,"offsetX":0.0,"offsetY":0.0}])");
    EXPECT_EQ(j["book"]["placeholderPalette"].size(), 10u);

    // "orvane" writes an empty focus glow and no navBorder, no flags, no font.
    const Json o = BuiltinThemes::orvane().toJson();
    EXPECT_EQ(o["borders"]["focusGlow"].dump(), "[]");
    EXPECT_FALSE(o["borders"].contains("navBorder"));
    EXPECT_FALSE(o.contains("isGlass"));
    EXPECT_FALSE(o.contains("fontFamily"));
    EXPECT_FALSE(o["colors"].contains("error"));
    EXPECT_FALSE(o["colors"].contains("card"));
}

TEST(ThemeSpecTest, BuiltInThemeValuesMatchTheirTables)
{
    const auto& t = BuiltinThemes::all();
    EXPECT_EQ(t[0].displayName, "Tarsel");
    EXPECT_EQ(t[2].colors.background.toHex(), "#CC07090F");
    EXPECT_EQ(t[2].semantic.statusRequested.toHex(), "#FFBF5AF2");
    EXPECT_TRUE(t[2].isGlass);
    EXPECT_TRUE(t[2].transparentNavbarSurface);
    EXPECT_EQ(t[3].id, "8bit_hero");
    EXPECT_TRUE(t[3].isPixel);
    EXPECT_EQ(t[3].fontFamily, QStringLiteral("EightBitHero"));
    EXPECT_EQ(t[3].borders.focusGlow.at(0).offsetX, 4);
    EXPECT_EQ(t[3].borders.focusBorder.width, 3);
    EXPECT_EQ(t[3].navColorCycle.size(), 4u);
    EXPECT_EQ(t[1].borders.focusGlow.at(0).spreadRadius, 0.5);
    EXPECT_EQ(t[0].semantic, ThemeSemanticTokens{});
    EXPECT_EQ(t[0].book, ThemeBookTokens{});
}

TEST(ThemeSpecTest, ColourStringsReadAndWriteBack)
{
    struct Case {
        const char* text;
        const char* written;
    };
    for (const Case& c : {Case{"#abc", "#FFAABBCC"}, Case{"abc", "#FFAABBCC"}, Case{" #AABBCC ", "#FFAABBCC"},
                          Case{"#80ff0000", "#80FF0000"}, Case{"aAbBcC", "#FFAABBCC"}}) {
        SCOPED_TRACE(c.text);
        const ThemeSpec spec = readWith([&](Json& d) { d["colors"]["accent"] = c.text; });
        EXPECT_EQ(spec.colors.accent.toHex(), c.written);
        EXPECT_EQ(spec.toJson()["colors"]["accent"], c.written);
    }
}

TEST(ThemeSpecTest, EveryValidationMessageOnItsInput)
{
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"schema 2", [](Json& d) { d["schemaVersion"] = 2; },
         "Unsupported theme schemaVersion: 2. This client supports up to 1."},
        {"schema 2.5", [](Json& d) { d["schemaVersion"] = 2.5; },
         "Unsupported theme schemaVersion: 2.5. This client supports up to 1."},
        {"id missing", [](Json& d) { d.erase("id"); }, "Theme \"id\" must be a non-empty string."},
        {"id empty", [](Json& d) { d["id"] = ""; }, "Theme \"id\" must be a non-empty string."},
        {"id number", [](Json& d) { d["id"] = 5; }, "Theme \"id\" must be a non-empty string."},
        {"name empty", [](Json& d) { d["displayName"] = ""; }, "Theme \"displayName\" must be a non-empty string."},
        {"colors missing", [](Json& d) { d.erase("colors"); }, "Theme must contain \"colors\" and \"borders\" objects."},
        {"borders list", [](Json& d) { d["borders"] = Json::array(); },
         "Theme must contain \"colors\" and \"borders\" objects."},
        {"colour null", [](Json& d) { d["colors"]["background"] = nullptr; },
         "Field \"background\" must be a hex color string."},
        {"colour missing", [](Json& d) { d["colors"].erase("scrim"); }, "Field \"scrim\" must be a hex color string."},
        {"colour number", [](Json& d) { d["colors"]["accent"] = 255; }, "Field \"accent\" must be a hex color string."},
        {"colour five digits", [](Json& d) { d["colors"]["accent"] = "#12345"; },
         "Field \"accent\" has invalid color \"#12345\" (expected #RGB, #RRGGBB or #AARRGGBB)."},
        {"colour not hex", [](Json& d) { d["colors"]["accent"] = "#GG112233"; },
         "Field \"accent\" has invalid color \"#GG112233\"."},
        {"short not hex keeps raw", [](Json& d) { d["colors"]["onAccent"] = " xyz "; },
         "Field \"onAccent\" has invalid color \" xyz \"."},
        {"chipBackground", [](Json& d) { d["borders"]["chipBackground"] = "#1"; },
         "Field \"chipBackground\" has invalid color \"#1\" (expected #RGB, #RRGGBB or #AARRGGBB)."},
        {"border side not object", [](Json& d) { d["borders"]["chipBorder"] = "#FFFFFF"; },
         "Field \"chipBorder\" must be an object."},
        {"border colour", [](Json& d) { d["borders"]["cardBorder"] = Json{{"color", 3}}; },
         "Field \"cardBorder.color\" must be a hex color string."},
        {"border width 16.5", [](Json& d) { d["borders"]["focusBorder"] = Json{{"width", 16.5}}; },
         "Field \"focusBorder.width\" must be between 0 and 16."},
        {"border width negative", [](Json& d) { d["borders"]["navBorder"] = Json{{"width", -1}}; },
         "Field \"navBorder.width\" must be between 0 and 16."},
        {"radius 10000", [](Json& d) { d["borders"]["cardRadius"] = 10000; }, "Field \"cardRadius\" out of range."},
        {"radius negative", [](Json& d) { d["borders"]["chipRadius"] = -1; }, "Field \"chipRadius\" out of range."},
        {"radius null", [](Json& d) { d["borders"]["cardRadius"] = nullptr; },
         "Field \"cardRadius\" must be a number or an object with corner radii."},
        {"radius text", [](Json& d) { d["borders"]["chipRadius"] = "8"; },
         "Field \"chipRadius\" must be a number or an object with corner radii."},
        {"focusGlow not list", [](Json& d) { d["borders"]["focusGlow"] = Json::object(); },
         "\"focusGlow\" must be a list."},
        {"focusGlow nine", [](Json& d) { d["borders"]["focusGlow"] = Json(std::vector<Json>(9, Json{{"color", "#fff"}})); },
         "\"focusGlow\" allows at most 8 shadows."},
        {"focusGlow entry", [](Json& d) { d["borders"]["focusGlow"] = Json::array({1}); },
         "Each \"focusGlow\" entry must be an object."},
        {"focusGlow colour", [](Json& d) { d["borders"]["focusGlow"] = Json::array({Json::object()}); },
         "Field \"focusGlow.color\" must be a hex color string."},
        {"focusGlow blur", [](Json& d) { d["borders"]["focusGlow"] = Json::array({Json{{"color", "#fff"}, {"blurRadius", 65}}}); },
         "\"focusGlow\" values out of range."},
        {"focusGlow spread", [](Json& d) { d["borders"]["focusGlow"] = Json::array({Json{{"color", "#fff"}, {"spreadRadius", -33}}}); },
         "\"focusGlow\" values out of range."},
        {"textGlow not list", [](Json& d) { d["textGlow"] = "glow"; }, "\"textGlow\" must be a list."},
        {"textGlow nine", [](Json& d) { d["textGlow"] = Json(std::vector<Json>(9, Json{{"color", "#fff"}})); },
         "\"textGlow\" allows at most 8 shadows."},
        {"textGlow entry", [](Json& d) { d["textGlow"] = Json::array({nullptr}); },
         "Each \"textGlow\" entry must be an object."},
        {"textGlow colour", [](Json& d) { d["textGlow"] = Json::array({Json{{"color", "#12"}}}); },
         "Field \"textGlow.color\" has invalid color \"#12\" (expected #RGB, #RRGGBB or #AARRGGBB)."},
        {"textGlow blur", [](Json& d) { d["textGlow"] = Json::array({Json{{"color", "#fff"}, {"blurRadius", 64.5}}}); },
         "\"textGlow.blurRadius\" out of range."},
        {"navColorCycle not list", [](Json& d) { d["navColorCycle"] = "#fff"; }, "\"navColorCycle\" must be a list."},
        {"navColorCycle seventeen", [](Json& d) { d["navColorCycle"] = Json(std::vector<Json>(17, "#fff")); },
         "\"navColorCycle\" allows at most 16 colours."},
        {"navColorCycle element", [](Json& d) { d["navColorCycle"] = Json::array({"#fff", "#fff", "#fff", "reddish"}); },
         "Field \"navColorCycle[3]\" has invalid color \"reddish\" (expected #RGB, #RRGGBB or #AARRGGBB)."},
        {"navColorCycle short element", [](Json& d) { d["navColorCycle"] = Json::array({"red"}); },
         "Field \"navColorCycle[0]\" has invalid color \"red\"."},
        {"semantic statusError null", [](Json& d) { d["semantic"] = Json{{"statusError", nullptr}}; },
         "Field \"semantic.statusAvailable\" must be a hex color string."},
        {"book empty", [](Json& d) { d["book"] = Json::object(); }, "Field \"book.background\" must be a hex color string."},
        {"palette not list", [](Json& d) { d["book"] = BuiltinThemes::orvane().book.toJson(); d["book"]["placeholderPalette"] = 1; },
         "\"book.placeholderPalette\" must be a list."},
        {"palette empty", [](Json& d) { d["book"] = BuiltinThemes::orvane().book.toJson(); d["book"]["placeholderPalette"] = Json::array(); },
         "\"book.placeholderPalette\" must have 1 to 16 colors."},
        {"palette seventeen", [](Json& d) { d["book"] = BuiltinThemes::orvane().book.toJson(); d["book"]["placeholderPalette"] = Json(std::vector<Json>(17, "#fff")); },
         "\"book.placeholderPalette\" must have 1 to 16 colors."},
        {"palette element", [](Json& d) { d["book"] = BuiltinThemes::orvane().book.toJson(); d["book"]["placeholderPalette"] = Json::array({nullptr}); },
         "Field \"book.placeholderPalette[0]\" must be a hex color string."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.change), QString::fromUtf8(c.message));
    }
}

TEST(ThemeSpecTest, SemanticStatusErrorNullFailsOnItsOwnPath)
{
    // A complete semantic object whose statusError is null fails at that field.
    const QString message = failureOf([](Json& d) {
        d["semantic"] = BuiltinThemes::all()[2].semantic.toJson();
        d["semantic"]["statusError"] = nullptr;
    });
    EXPECT_EQ(message, "Field \"semantic.statusError\" must be a hex color string.");
}

TEST(ThemeSpecTest, ExceptionTextNamesItsType)
{
    try {
        readWith([](Json& d) { d["id"] = ""; });
        FAIL();
    } catch (const ThemeSpecParseException& e) {
        EXPECT_EQ(e.toString(), "ThemeSpecParseException: Theme \"id\" must be a non-empty string.");
    }
}

TEST(ThemeSpecTest, WrongJsonTypesForNumbersAndFlagsAreTypeErrors)
{
    const std::vector<std::function<void(Json&)>> changes = {
        [](Json& d) { d["schemaVersion"] = "1"; },
        [](Json& d) { d["isGlass"] = "yes"; },
        [](Json& d) { d["isPixel"] = 1; },
        [](Json& d) { d["borders"]["cardBorder"] = Json{{"width", "2"}}; },
        [](Json& d) { d["borders"]["cardRadius"] = Json{{"topLeft", "4"}}; },
        [](Json& d) { d["borders"]["focusGlow"] = Json::array({Json{{"color", "#fff"}, {"offsetX", true}}}); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(readWith(changes[i]), ThemeSpecTypeError);
        Json doc = minimalDoc();
        changes[i](doc);
        QString error;
        EXPECT_FALSE(ThemeSpec::tryFromJson(doc, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ThemeSpecTest, LenientFieldsAndDefaults)
{
    // Schema versions up to 1 (truncated) pass, and an absent one counts as 1.
    EXPECT_NO_THROW(readWith([](Json& d) { d["schemaVersion"] = 1.9; }));
    EXPECT_NO_THROW(readWith([](Json& d) { d["schemaVersion"] = -3; }));
    EXPECT_NO_THROW(readWith([](Json& d) { d["schemaVersion"] = nullptr; }));

    const ThemeSpec blankId = readWith([](Json& d) { d["id"] = " "; });
    EXPECT_EQ(blankId.id, " ");

    const ThemeSpec blankDescription = readWith([](Json& d) {
        d["description"] = "   ";
        d["fontFamily"] = "  Mono  ";
    });
    EXPECT_FALSE(blankDescription.description.has_value());
    EXPECT_EQ(blankDescription.fontFamily, QStringLiteral("Mono"));
    EXPECT_FALSE(blankDescription.toJson().contains("description"));

    // A missing border side reads as none and writes back as black / 0.0, then reads as solid.
    const ThemeSpec spec = readWith([](Json&) {});
    EXPECT_EQ(spec.borders.cardBorder, ThemeBorderSide::none());
    const Json written = spec.toJson();
    EXPECT_EQ(written["borders"]["cardBorder"].dump(), R"({"color":"#FF000000","width":0.0})");
    const ThemeSpec again = ThemeSpec::fromJson(written);
    EXPECT_EQ(again.borders.cardBorder.style, ThemeBorderStyle::solid);
    EXPECT_EQ(again.borders.cardBorder.width, 0);
    EXPECT_FALSE(spec.borders.navBorder.has_value());

    // A border side without colour is transparent with width 1.
    const ThemeSpec bare = readWith([](Json& d) { d["borders"]["chipBorder"] = Json::object(); });
    EXPECT_EQ(bare.borders.chipBorder.color.toHex(), "#00000000");
    EXPECT_EQ(bare.borders.chipBorder.width, 1);

    // A present null navBorder is the no-border side, and is written back.
    const ThemeSpec nav = readWith([](Json& d) { d["borders"]["navBorder"] = nullptr; });
    ASSERT_TRUE(nav.borders.navBorder.has_value());
    EXPECT_EQ(*nav.borders.navBorder, ThemeBorderSide::none());
    EXPECT_TRUE(nav.toJson()["borders"].contains("navBorder"));

    // Uniform corner objects collapse to one number; others keep the corner order.
    const ThemeSpec uniform = readWith([](Json& d) {
        d["borders"]["cardRadius"] = Json{{"topLeft", 4}, {"topRight", 4}, {"bottomLeft", 4}, {"bottomRight", 4}};
        d["borders"]["chipRadius"] = Json{{"bottomRight", 2}, {"topLeft", 1}};
    });
    EXPECT_EQ(uniform.toJson()["borders"]["cardRadius"].dump(), "4.0");
    EXPECT_EQ(uniform.toJson()["borders"]["chipRadius"].dump(),
              R"({"topLeft":1.0,"topRight":0.0,"bottomLeft":0.0,"bottomRight":2.0})");

    // Range limits are inclusive.
    EXPECT_NO_THROW(readWith([](Json& d) { d["borders"]["cardRadius"] = 9999; }));
    EXPECT_NO_THROW(readWith([](Json& d) { d["borders"]["cardBorder"] = Json{{"width", 16}}; }));
    const ThemeSpec glow = readWith([](Json& d) {
        d["textGlow"] = Json::array({Json{{"color", "#fff"}}, Json{{"color", "#fff"}, {"blurRadius", 64}}});
    });
    EXPECT_EQ(glow.textGlow[0].blurRadius, 0);
    EXPECT_EQ(glow.textGlow[1].blurRadius, 64);

    // Semantic without statusError, book without palette, error null, isGlass false.
    const ThemeSpec defaults = readWith([](Json& d) {
        Json semantic = BuiltinThemes::all()[2].semantic.toJson();
        semantic.erase("statusError");
        d["semantic"] = semantic;
        Json book = ThemeBookTokens{}.toJson();
        book.erase("placeholderPalette");
        book["accent"] = "#FF000001";
        d["book"] = book;
        d["colors"]["error"] = nullptr;
        d["isGlass"] = false;
        d["semantic"]["statusPending"] = "#123";
    });
    EXPECT_EQ(defaults.semantic.statusError.toHex(), "#FFEF4444");
    EXPECT_EQ(defaults.semantic.statusPending.toHex(), "#FF112233");
    EXPECT_EQ(defaults.book.placeholderPalette, ThemeBookTokens::defaultPlaceholderPalette());
    EXPECT_EQ(defaults.book.accent.toHex(), "#FF000001");
    EXPECT_FALSE(defaults.colors.error.has_value());
    const Json out = defaults.toJson();
    EXPECT_FALSE(out["colors"].contains("error"));
    EXPECT_FALSE(out.contains("isGlass"));

    // Non-object token groups fall back to the defaults.
    const ThemeSpec fallback = readWith([](Json& d) {
        d["semantic"] = "x";
        d["book"] = Json::array();
    });
    EXPECT_EQ(fallback.semantic, ThemeSemanticTokens{});
    EXPECT_EQ(fallback.book, ThemeBookTokens{});
}

TEST(ThemeSpecTest, FirstFailingStepWins)
{
    // schemaVersion is checked before the id, the id before the colours.
    EXPECT_EQ(failureOf([](Json& d) {
                  d["schemaVersion"] = 7;
                  d["id"] = "";
              }),
              "Unsupported theme schemaVersion: 7. This client supports up to 1.");
    EXPECT_EQ(failureOf([](Json& d) {
                  d["colors"]["background"] = 1;
                  d["borders"]["cardRadius"] = -5;
                  d["navColorCycle"] = 3;
              }),
              "Field \"background\" must be a hex color string.");
    EXPECT_EQ(failureOf([](Json& d) {
                  d["borders"]["cardRadius"] = -5;
                  d["textGlow"] = 3;
              }),
              "Field \"cardRadius\" out of range.");
}

TEST(ThemeSpecTest, WithColorsAndCopyWith)
{
    const ThemeSpec& base = BuiltinThemes::all()[1];
    ThemeColorTokens::Changes changes;
    changes.card = ThemeColor::fromArgb(0xFF010203);
    changes.surface = ThemeColor::fromArgb(0xFF040506);
    const ThemeSpec copy = base.withColors(base.colors.copyWith(changes));
    EXPECT_EQ(copy.colors.card->toHex(), "#FF010203");
    EXPECT_EQ(copy.colors.surface.toHex(), "#FF040506");
    EXPECT_EQ(copy.colors.accent, base.colors.accent);
    EXPECT_EQ(copy.borders, base.borders);
    EXPECT_EQ(copy.id, base.id);
    EXPECT_EQ(base.colors.card, std::nullopt); // the original is untouched
}

TEST(ThemeSpecTest, TextThatIsNotJsonIsRefused)
{
    QString error;
    EXPECT_FALSE(ThemeSpec::tryFromJsonText("{not json", &error).has_value());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ThemeSpec::tryFromJsonText("[1,2]", &error).has_value());
}

} // namespace
} // namespace orvane
