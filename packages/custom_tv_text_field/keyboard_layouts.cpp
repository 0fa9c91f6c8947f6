#include "keyboard_layouts.h"

#include <QHash>

#include <map>
#include <mutex>
#include <utility>

namespace orvane {
namespace {

QStringList words(const char* line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const QStringList& bottomLetterRow()
{
    static const QStringList row = words("123 @ . SPACE CURSORL CURSORR PASTE IME DONE");
    return row;
}

KeyLayout makeLower(KeyboardLayoutVariant variant)
{
    switch (variant) {
    case KeyboardLayoutVariant::azerty:
        return {words("a z e r t y u i o p"), words("q s d f g h j k l m"),
                words("SHIFT w x c v b n ' , BACKSPACE"), bottomLetterRow()};
    case KeyboardLayoutVariant::qwertz:
        return {words("q w e r t z u i o p"), words("a s d f g h j k l '"),
                words("SHIFT y x c v b n m , BACKSPACE"), bottomLetterRow()};
    case KeyboardLayoutVariant::qwerty:
        break;
    }
    return {words("q w e r t y u i o p"), words("a s d f g h j k l '"),
            words("SHIFT z x c v b n m , BACKSPACE"), bottomLetterRow()};
}

KeyLayout makeDocked(const KeyLayout& letters)
{
    KeyLayout docked;
    QStringList row0{QStringLiteral("MODE_LOWER")};
    row0 += letters.at(0);
    row0 << QStringLiteral("BACKSPACE");
    QStringList row1{QStringLiteral("MODE_UPPER")};
    row1 += letters.at(1);
    row1 << QStringLiteral("BACKSPACE");
    QStringList row2{QStringLiteral("MODE_NUM")};
    row2 += letters.at(2).mid(1, letters.at(2).size() - 2);
    row2 << QStringLiteral(".") << QStringLiteral("@") << QStringLiteral("DONE");
    docked << row0 << row1 << row2
           << words("IME SPACE SPACE SPACE SPACE SPACE SPACE SPACE CURSORL CURSORR PASTE DONE");
    return docked;
}

const QHash<QString, QStringList>& alternatesTable()
{
    static const QHash<QString, QStringList> table = [] {
        QHash<QString, QStringList> t;
        auto put = [&t](const char* key, const char* line) { t.insert(QString::fromUtf8(key), words(line)); };
        put("a", "a à á â ä ã å æ");
        put("A", "A À Á Â Ä Ã Å Æ");
        put("c", "c ç");
        put("C", "C Ç");
        put("e", "e è é ê ë ē");
        put("E", "E È É Ê Ë Ē");
        put("i", "i ì í î ï ī");
        put("I", "I Ì Í Î Ï Ī");
        put("n", "n ñ");
        put("N", "N Ñ");
        put("o", "o ò ó ô ö õ ø œ");
        put("O", "O Ò Ó Ô Ö Õ Ø Œ");
        put("s", "s ß ś š");
        put("S", "S Ś Š");
        put("u", "u ù ú û ü ū");
        put("U", "U Ù Ú Û Ü Ū");
        put("y", "y ý ÿ");
        put("Y", "Y Ý Ÿ");
        put("z", "z ž ź ż");
        put("Z", "Z Ž Ź Ż");
        put(".", ". ! ? , ; :");
        put(",", ", ; :");
        put("?", "? ! ¿ ¡");
        put("!", "! ¡");
        put("-", "- _ – —");
        put("_", "_ -");
        put("@", "@ .com .net .org");
        put("\"", "\" '");
        put("'", "' \"");
        put("(", "( [ { <");
        put(")", ") ] } >");
        put("/", "/ \\ |");
        put("=", "= ~ ≠");
        put(":", ": ;");
        return t;
    }();
    return table;
}

// Caches filled on first use and never cleared; only the interface thread uses them, the lock
// only keeps a stray reader elsewhere honest.
std::mutex cacheMutex;

} // namespace

KeyboardLayoutVariant KeyboardLayouts::variantForLanguage(const QString& languageCode)
{
    const QString code = languageCode.toLower();
    if (code == QLatin1String("fr"))
        return KeyboardLayoutVariant::azerty;
    static const QStringList qwertz{QStringLiteral("de"), QStringLiteral("cs"), QStringLiteral("sk"),
                                    QStringLiteral("hu"), QStringLiteral("hr"), QStringLiteral("sl")};
    if (qwertz.contains(code))
        return KeyboardLayoutVariant::qwertz;
    return KeyboardLayoutVariant::qwerty;
}

KeyboardLayoutVariant KeyboardLayouts::variantForLocale(const std::optional<QLocale>& locale)
{
    if (!locale)
        return KeyboardLayoutVariant::qwerty;
    // The language part of the locale's own name ("fr_CA" -> "fr"); region and script ignored.
    const QString name = locale->name();
    return variantForLanguage(name.section(QLatin1Char('_'), 0, 0));
}

const KeyLayout& KeyboardLayouts::lowerFor(KeyboardLayoutVariant variant)
{
    static const KeyLayout qwerty = makeLower(KeyboardLayoutVariant::qwerty);
    static const KeyLayout azerty = makeLower(KeyboardLayoutVariant::azerty);
    static const KeyLayout qwertz = makeLower(KeyboardLayoutVariant::qwertz);
    switch (variant) {
    case KeyboardLayoutVariant::azerty:
        return azerty;
    case KeyboardLayoutVariant::qwertz:
        return qwertz;
    case KeyboardLayoutVariant::qwerty:
        break;
    }
    return qwerty;
}

const KeyLayout& KeyboardLayouts::upperFor(KeyboardLayoutVariant variant)
{
    static std::map<KeyboardLayoutVariant, KeyLayout> upperCache;
    std::lock_guard lock(cacheMutex);
    auto found = upperCache.find(variant);
    if (found == upperCache.end()) {
        KeyLayout upper;
        for (const QStringList& row : lowerFor(variant)) {
            QStringList shifted;
            for (const QString& token : row)
                shifted << shiftKey(token);
            upper << shifted;
        }
        found = upperCache.emplace(variant, std::move(upper)).first;
    }
    return found->second;
}

const KeyLayout& KeyboardLayouts::dockedFor(KeyboardLayoutVariant variant, bool shift)
{
    static std::map<std::pair<KeyboardLayoutVariant, bool>, KeyLayout> dockedCache;
    const KeyLayout& letters = shift ? upperFor(variant) : lowerFor(variant);
    std::lock_guard lock(cacheMutex);
    auto found = dockedCache.find({variant, shift});
    if (found == dockedCache.end())
        found = dockedCache.emplace(std::make_pair(variant, shift), makeDocked(letters)).first;
    return found->second;
}

const KeyLayout& KeyboardLayouts::symbols()
{
    static const KeyLayout layout{words("1 2 3 4 5 6 7 8 9 0"), words("! @ # $ % ^ & * ( )"),
                                  words("- _ = + ; : ' ? / BACKSPACE"),
                                  words("ABC , . SPACE CURSORL CURSORR PASTE IME DONE")};
    return layout;
}

const KeyLayout& KeyboardLayouts::dockedSymbols()
{
    static const KeyLayout layout{
        words("MODE_LOWER 1 2 3 4 5 6 7 8 9 0 BACKSPACE"), words("MODE_UPPER ! @ # $ % ^ & * ( ) BACKSPACE"),
        words("MODE_NUM - _ = + : ' ? / , . DONE"),
        words("IME SPACE SPACE SPACE SPACE SPACE SPACE SPACE CURSORL CURSORR PASTE DONE")};
    return layout;
}

const KeyLayout& KeyboardLayouts::numberPad()
{
    static const KeyLayout layout{words("1 2 3"), words("4 5 6"), words("7 8 9"), words(". 0 BACKSPACE"),
                                  words("CURSORL CURSORR DONE")};
    return layout;
}

const KeyLayout& KeyboardLayouts::current(const LayoutChoice& choice)
{
    if (choice.purpose == InputPurpose::numeric)
        return numberPad();
    if (choice.style == TvKeyboardStyle::docked) {
        if (choice.activeType == KeyboardType::numeric)
            return dockedSymbols();
        return dockedFor(choice.variant, choice.shift);
    }
    if (choice.activeType == KeyboardType::numeric)
        return symbols();
    if (choice.shift)
        return upperFor(choice.variant);
    return lowerFor(choice.variant);
}

const QStringList& KeyboardLayouts::alternatesFor(const QString& token)
{
    static const QStringList none;
    const auto& table = alternatesTable();
    auto found = table.constFind(token);
    return found == table.constEnd() ? none : *found;
}

bool KeyboardLayouts::hasAlternates(const QString& token)
{
    return alternatesFor(token).size() > 1;
}

QString KeyboardLayouts::shiftKey(const QString& token)
{
    if (token.size() > 1)
        return token;
    if (token == QLatin1String("'"))
        return QStringLiteral("\"");
    return token.toUpper();
}

bool KeyboardLayouts::isFunctionToken(const QString& token)
{
    static const QStringList functions{
        QStringLiteral("SHIFT"),      QStringLiteral("BACKSPACE"),  QStringLiteral("SPACE"),
        QStringLiteral("CURSORL"),    QStringLiteral("CURSORR"),    QStringLiteral("PASTE"),
        QStringLiteral("DONE"),       QStringLiteral("123"),        QStringLiteral("ABC"),
        QStringLiteral("IME"),        QStringLiteral("MODE_LOWER"), QStringLiteral("MODE_UPPER"),
        QStringLiteral("MODE_NUM")};
    return functions.contains(token);
}

bool KeyboardLayouts::isFunctionKeyLook(const QString& token)
{
    return isFunctionToken(token) && token != QLatin1String("DONE") && !token.startsWith(QLatin1String("MODE_"));
}

int KeyboardLayouts::homeColumn(TvKeyboardStyle style, InputPurpose purpose)
{
    return style == TvKeyboardStyle::docked && purpose != InputPurpose::numeric ? 1 : 0;
}

} // namespace orvane
