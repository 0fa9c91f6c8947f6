// Key tables: the arrangement per locale, shifting, the docked layouts, the number pad, the
// alternates table and the choice of the layout shown.
#include <custom_tv_text_field/keyboard_layouts.h>

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(KeyboardLayouts, ArrangementFollowsTheLanguageOnly)
{
    struct Case {
        std::optional<QLocale> locale;
        KeyboardLayoutVariant expected;
    };
    const Case cases[] = {
        {QLocale(QStringLiteral("fr_CA")), KeyboardLayoutVariant::azerty},
        {QLocale(QStringLiteral("fr_FR")), KeyboardLayoutVariant::azerty},
        {QLocale(QStringLiteral("de_CH")), KeyboardLayoutVariant::qwertz},
        {QLocale(QStringLiteral("sl")), KeyboardLayoutVariant::qwertz},
        {QLocale(QStringLiteral("cs_CZ")), KeyboardLayoutVariant::qwertz},
        {QLocale(QStringLiteral("hu")), KeyboardLayoutVariant::qwertz},
        {QLocale(QStringLiteral("hr")), KeyboardLayoutVariant::qwertz},
        {QLocale(QStringLiteral("sk")), KeyboardLayoutVariant::qwertz},
        {QLocale(QStringLiteral("en_US")), KeyboardLayoutVariant::qwerty},
        {QLocale(QStringLiteral("es")), KeyboardLayoutVariant::qwerty},
        {std::nullopt, KeyboardLayoutVariant::qwerty},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyboardLayouts::variantForLocale(c.locale), c.expected)
            << (c.locale ? c.locale->name().toStdString() : "absent");
    }
}

TEST(KeyboardLayouts, LetterRowsPerArrangement)
{
    using V = KeyboardLayoutVariant;
    EXPECT_EQ(KeyboardLayouts::lowerFor(V::qwerty).at(0).join(' '), QStringLiteral("q w e r t y u i o p"));
    EXPECT_EQ(KeyboardLayouts::lowerFor(V::azerty).at(0).join(' '), QStringLiteral("a z e r t y u i o p"));
    EXPECT_EQ(KeyboardLayouts::lowerFor(V::azerty).at(2).join(' '), QStringLiteral("SHIFT w x c v b n ' , BACKSPACE"));
    EXPECT_EQ(KeyboardLayouts::lowerFor(V::qwertz).at(0).join(' '), QStringLiteral("q w e r t z u i o p"));
    EXPECT_EQ(KeyboardLayouts::lowerFor(V::qwertz).at(2).join(' '), QStringLiteral("SHIFT y x c v b n m , BACKSPACE"));
    for (V v : {V::qwerty, V::azerty, V::qwertz})
        EXPECT_EQ(KeyboardLayouts::lowerFor(v).at(3).join(' '), QStringLiteral("123 @ . SPACE CURSORL CURSORR PASTE IME DONE"));
}

TEST(KeyboardLayouts, ShiftTurnsTheApostropheIntoAQuoteAndLeavesPunctuationAndFunctionKeys)
{
    const KeyLayout& upper = KeyboardLayouts::upperFor(KeyboardLayoutVariant::qwerty);
    EXPECT_EQ(upper.at(0).join(' '), QStringLiteral("Q W E R T Y U I O P"));
    EXPECT_EQ(upper.at(1).join(' '), QStringLiteral("A S D F G H J K L \""));
    EXPECT_EQ(upper.at(2).join(' '), QStringLiteral("SHIFT Z X C V B N M , BACKSPACE"));
    EXPECT_EQ(upper.at(3), KeyboardLayouts::lowerFor(KeyboardLayoutVariant::qwerty).at(3));
    for (const char* same : {",", ".", "@", "SPACE", "123", "DONE", "MODE_NUM"})
        EXPECT_EQ(KeyboardLayouts::shiftKey(QString::fromLatin1(same)), QString::fromLatin1(same));
}

TEST(KeyboardLayouts, CachedLayoutsAreTheSameListsEachTime)
{
    EXPECT_EQ(&KeyboardLayouts::upperFor(KeyboardLayoutVariant::azerty),
              &KeyboardLayouts::upperFor(KeyboardLayoutVariant::azerty));
    EXPECT_EQ(&KeyboardLayouts::dockedFor(KeyboardLayoutVariant::qwertz, true),
              &KeyboardLayouts::dockedFor(KeyboardLayoutVariant::qwertz, true));
    EXPECT_NE(&KeyboardLayouts::dockedFor(KeyboardLayoutVariant::qwertz, true),
              &KeyboardLayouts::dockedFor(KeyboardLayoutVariant::qwertz, false));
}

TEST(KeyboardLayouts, DockedLayoutsHaveTheRailAndTheTallKeys)
{
    using V = KeyboardLayoutVariant;
    for (V v : {V::qwerty, V::azerty, V::qwertz}) {
        for (bool shift : {false, true}) {
            const KeyLayout& docked = KeyboardLayouts::dockedFor(v, shift);
            ASSERT_EQ(docked.size(), 4);
            for (const QStringList& row : docked)
                EXPECT_EQ(row.size(), 12);
            EXPECT_EQ((QStringList{docked[0][0], docked[1][0], docked[2][0], docked[3][0]}),
                      (QStringList{"MODE_LOWER", "MODE_UPPER", "MODE_NUM", "IME"}));
            EXPECT_EQ((QStringList{docked[0][11], docked[1][11], docked[2][11], docked[3][11]}),
                      (QStringList{"BACKSPACE", "BACKSPACE", "DONE", "DONE"}));
        }
    }
    EXPECT_EQ(KeyboardLayouts::dockedFor(V::qwerty, false).at(2).join(' '),
              QStringLiteral("MODE_NUM z x c v b n m , . @ DONE"));
    EXPECT_EQ(KeyboardLayouts::dockedFor(V::azerty, false).at(2).join(' '),
              QStringLiteral("MODE_NUM w x c v b n ' , . @ DONE"));
    EXPECT_EQ(KeyboardLayouts::dockedFor(V::qwerty, true).at(0).at(1), QStringLiteral("Q"));
    EXPECT_EQ(KeyboardLayouts::dockedSymbols().at(2).join(' '), QStringLiteral("MODE_NUM - _ = + : ' ? / , . DONE"));
}

TEST(KeyboardLayouts, CurrentLayoutChoice)
{
    using S = TvKeyboardStyle;
    using T = KeyboardType;
    const auto variant = KeyboardLayoutVariant::azerty;
    struct Case {
        InputPurpose purpose;
        S style;
        T type;
        bool shift;
        const KeyLayout* expected;
    };
    const Case cases[] = {
        {InputPurpose::numeric, S::docked, T::alphabetic, false, &KeyboardLayouts::numberPad()},
        {InputPurpose::numeric, S::classic, T::numeric, true, &KeyboardLayouts::numberPad()},
        {InputPurpose::text, S::docked, T::numeric, true, &KeyboardLayouts::dockedSymbols()},
        {InputPurpose::text, S::docked, T::alphabetic, true, &KeyboardLayouts::dockedFor(variant, true)},
        {InputPurpose::search, S::glass, T::numeric, true, &KeyboardLayouts::symbols()},
        {InputPurpose::text, S::classic, T::alphabetic, true, &KeyboardLayouts::upperFor(variant)},
        {InputPurpose::text, S::native, T::alphabetic, false, &KeyboardLayouts::lowerFor(variant)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(&KeyboardLayouts::current({c.purpose, c.style, c.type, c.shift, variant}), c.expected);
}

TEST(KeyboardLayouts, AlternatesTable)
{
    for (const char* key : {"e", "E", "@", "(", "\"", "'", "/", "="})
        EXPECT_TRUE(KeyboardLayouts::hasAlternates(QString::fromUtf8(key))) << key;
    for (const char* key : {"b", "1", "SPACE", "BACKSPACE", "#"})
        EXPECT_FALSE(KeyboardLayouts::hasAlternates(QString::fromUtf8(key))) << key;
    EXPECT_EQ(KeyboardLayouts::alternatesFor(QStringLiteral("S")).size(), 3);
    EXPECT_EQ(KeyboardLayouts::alternatesFor(QStringLiteral("s")).size(), 4);
    EXPECT_EQ(KeyboardLayouts::alternatesFor(QStringLiteral("@")),
              (QStringList{"@", ".com", ".net", ".org"}));
    EXPECT_EQ(KeyboardLayouts::alternatesFor(QStringLiteral("-")).join(' '), QString::fromUtf8("- _ – —"));
    EXPECT_EQ(KeyboardLayouts::alternatesFor(QStringLiteral("/")).join(' '), QStringLiteral("/ \\ |"));
    EXPECT_EQ(KeyboardLayouts::alternatesFor(QStringLiteral("e")).first(), QStringLiteral("e"));
}

} // namespace
} // namespace orvane
