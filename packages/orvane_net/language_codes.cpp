#include "orvane_net/language_codes.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <utility>

namespace orvane {
namespace {

struct Pair {
    const char* key;
    const char* value;
};

// ISO 639-2 bibliographic codes and their terminology twins.
constexpr Pair kBibliographic[] = {
    {"alb", "sqi"}, {"arm", "hye"}, {"baq", "eus"}, {"bur", "mya"}, {"chi", "zho"},
    {"cze", "ces"}, {"dut", "nld"}, {"fre", "fra"}, {"geo", "kat"}, {"ger", "deu"},
    {"gre", "ell"}, {"ice", "isl"}, {"mac", "mkd"}, {"mao", "mri"}, {"may", "msa"},
    {"per", "fas"}, {"rum", "ron"}, {"slo", "slk"}, {"tib", "bod"}, {"wel", "cym"},
};

// ISO 639-1 codes and the ISO 639-2/T code of the same language, plus the withdrawn "bh".
constexpr Pair kTwoLetter[] = {
    {"aa", "aar"}, {"ab", "abk"}, {"ae", "ave"}, {"af", "afr"}, {"ak", "aka"}, {"am", "amh"},
    {"an", "arg"}, {"ar", "ara"}, {"as", "asm"}, {"av", "ava"}, {"ay", "aym"}, {"az", "aze"},
    {"ba", "bak"}, {"be", "bel"}, {"bg", "bul"}, {"bh", "bih"}, {"bi", "bis"}, {"bm", "bam"},
    {"bn", "ben"}, {"bo", "bod"}, {"br", "bre"}, {"bs", "bos"}, {"ca", "cat"}, {"ce", "che"},
    {"ch", "cha"}, {"co", "cos"}, {"cr", "cre"}, {"cs", "ces"}, {"cu", "chu"}, {"cv", "chv"},
    {"cy", "cym"}, {"da", "dan"}, {"de", "deu"}, {"dv", "div"}, {"dz", "dzo"}, {"ee", "ewe"},
    {"el", "ell"}, {"en", "eng"}, {"eo", "epo"}, {"es", "spa"}, {"et", "est"}, {"eu", "eus"},
    {"fa", "fas"}, {"ff", "ful"}, {"fi", "fin"}, {"fj", "fij"}, {"fo", "fao"}, {"fr", "fra"},
    {"fy", "fry"}, {"ga", "gle"}, {"gd", "gla"}, {"gl", "glg"}, {"gn", "grn"}, {"gu", "guj"},
    {"gv", "glv"}, {"ha", "hau"}, {"he", "heb"}, {"hi", "hin"}, {"ho", "hmo"}, {"hr", "hrv"},
    {"ht", "hat"}, {"hu", "hun"}, {"hy", "hye"}, {"hz", "her"}, {"ia", "ina"}, {"id", "ind"},
    {"ie", "ile"}, {"ig", "ibo"}, {"ii", "iii"}, {"ik", "ipk"}, {"io", "ido"}, {"is", "isl"},
    {"it", "ita"}, {"iu", "iku"}, {"ja", "jpn"}, {"jv", "jav"}, {"ka", "kat"}, {"kg", "kon"},
    {"ki", "kik"}, {"kj", "kua"}, {"kk", "kaz"}, {"kl", "kal"}, {"km", "khm"}, {"kn", "kan"},
    {"ko", "kor"}, {"kr", "kau"}, {"ks", "kas"}, {"ku", "kur"}, {"kv", "kom"}, {"kw", "cor"},
    {"ky", "kir"}, {"la", "lat"}, {"lb", "ltz"}, {"lg", "lug"}, {"li", "lim"}, {"ln", "lin"},
    {"lo", "lao"}, {"lt", "lit"}, {"lu", "lub"}, {"lv", "lav"}, {"mg", "mlg"}, {"mh", "mah"},
    {"mi", "mri"}, {"mk", "mkd"}, {"ml", "mal"}, {"mn", "mon"}, {"mr", "mar"}, {"ms", "msa"},
    {"mt", "mlt"}, {"my", "mya"}, {"na", "nau"}, {"nb", "nob"}, {"nd", "nde"}, {"ne", "nep"},
    {"ng", "ndo"}, {"nl", "nld"}, {"nn", "nno"}, {"no", "nor"}, {"nr", "nbl"}, {"nv", "nav"},
    {"ny", "nya"}, {"oc", "oci"}, {"oj", "oji"}, {"om", "orm"}, {"or", "ori"}, {"os", "oss"},
    {"pa", "pan"}, {"pi", "pli"}, {"pl", "pol"}, {"ps", "pus"}, {"pt", "por"}, {"qu", "que"},
    {"rm", "roh"}, {"rn", "run"}, {"ro", "ron"}, {"ru", "rus"}, {"rw", "kin"}, {"sa", "san"},
    {"sc", "srd"}, {"sd", "snd"}, {"se", "sme"}, {"sg", "sag"}, {"si", "sin"}, {"sk", "slk"},
    {"sl", "slv"}, {"sm", "smo"}, {"sn", "sna"}, {"so", "som"}, {"sq", "sqi"}, {"sr", "srp"},
    {"ss", "ssw"}, {"st", "sot"}, {"su", "sun"}, {"sv", "swe"}, {"sw", "swa"}, {"ta", "tam"},
    {"te", "tel"}, {"tg", "tgk"}, {"th", "tha"}, {"ti", "tir"}, {"tk", "tuk"}, {"tl", "tgl"},
    {"tn", "tsn"}, {"to", "ton"}, {"tr", "tur"}, {"ts", "tso"}, {"tt", "tat"}, {"tw", "twi"},
    {"ty", "tah"}, {"ug", "uig"}, {"uk", "ukr"}, {"ur", "urd"}, {"uz", "uzb"}, {"ve", "ven"},
    {"vi", "vie"}, {"vo", "vol"}, {"wa", "wln"}, {"wo", "wol"}, {"xh", "xho"}, {"yi", "yid"},
    {"yo", "yor"}, {"za", "zha"}, {"zh", "zho"}, {"zu", "zul"},
};

// English names; the order decides the order of the language options.
constexpr Pair kEnglishNames[] = {
    {"ara", "Arabic"}, {"dan", "Danish"}, {"deu", "German"}, {"eng", "English"},
    {"fin", "Finnish"}, {"fra", "French"}, {"hin", "Hindi"}, {"ita", "Italian"},
    {"jpn", "Japanese"}, {"kor", "Korean"}, {"nld", "Dutch"}, {"nor", "Norwegian"},
    {"pol", "Polish"}, {"por", "Portuguese"}, {"rus", "Russian"}, {"spa", "Spanish"},
    {"swe", "Swedish"}, {"tha", "Thai"}, {"tur", "Turkish"}, {"zho", "Chinese"},
    {"afr", "Afrikaans"}, {"aka", "Akan"}, {"amh", "Amharic"}, {"asm", "Assamese"},
    {"aze", "Azerbaijani"}, {"bak", "Bashkir"}, {"bel", "Belarusian"}, {"bem", "Bemba"},
    {"ben", "Bengali"}, {"bod", "Tibetan"}, {"bos", "Bosnian"}, {"bre", "Breton"},
    {"bul", "Bulgarian"}, {"cat", "Catalan"}, {"ces", "Czech"}, {"cha", "Chamorro"},
    {"che", "Chechen"}, {"chv", "Chuvash"}, {"cos", "Corsican"}, {"cre", "Cree"},
    {"crh", "Crimean Tatar"}, {"cym", "Welsh"}, {"div", "Divehi"}, {"dzo", "Dzongkha"},
    {"ell", "Greek"}, {"est", "Estonian"}, {"eus", "Basque"}, {"ewe", "Ewe"},
    {"fao", "Faroese"}, {"fas", "Persian"}, {"fij", "Fijian"}, {"fil", "Filipino"},
    {"frc", "French (Canada)"}, {"ful", "Fulah"}, {"gla", "Scottish Gaelic"}, {"gle", "Irish"},
    {"glg", "Galician"}, {"grn", "Guarani"}, {"guj", "Gujarati"}, {"hat", "Haitian Creole"},
    {"hau", "Hausa"}, {"haw", "Hawaiian"}, {"heb", "Hebrew"}, {"hil", "Hiligaynon"},
    {"hmn", "Hmong"}, {"hrv", "Croatian"}, {"hun", "Hungarian"}, {"hye", "Armenian"},
    {"ibo", "Igbo"}, {"iii", "Sichuan Yi"}, {"iku", "Inuktitut"}, {"ind", "Indonesian"},
    {"isl", "Icelandic"}, {"jav", "Javanese"}, {"kal", "Kalaallisut"}, {"kan", "Kannada"},
    {"kas", "Kashmiri"}, {"kat", "Georgian"}, {"kau", "Kanuri"}, {"kaz", "Kazakh"},
    {"khm", "Khmer"}, {"kik", "Kikuyu"}, {"kin", "Kinyarwanda"}, {"kir", "Kyrgyz"},
    {"kok", "Konkani"}, {"kom", "Komi"}, {"kon", "Kongo"}, {"kua", "Kuanyama"},
    {"kur", "Kurdish"}, {"lao", "Lao"}, {"lat", "Latin"}, {"lav", "Latvian"},
    {"lim", "Limburgish"}, {"lin", "Lingala"}, {"lit", "Lithuanian"}, {"ltz", "Luxembourgish"},
    {"lug", "Ganda"}, {"luo", "Luo"}, {"mal", "Malayalam"}, {"mar", "Marathi"},
    {"mkd", "Macedonian"}, {"mlg", "Malagasy"}, {"mlt", "Maltese"}, {"mon", "Mongolian"},
    {"mri", "Maori"}, {"msa", "Malay"}, {"mya", "Burmese"}, {"nav", "Navajo"},
    {"nbl", "South Ndebele"}, {"nde", "North Ndebele"}, {"ndo", "Ndonga"}, {"nds", "Low German"},
    {"nep", "Nepali"}, {"new", "Newari"}, {"nno", "Norwegian Nynorsk"},
    {"nob", "Norwegian Bokm\u00e5l"}, {"nya", "Chichewa"}, {"oci", "Occitan"},
    {"oji", "Ojibwa"}, {"ori", "Oriya"}, {"orm", "Oromo"}, {"oss", "Ossetian"},
    {"pan", "Punjabi"}, {"pus", "Pashto"}, {"que", "Quechua"}, {"roh", "Romansh"},
    {"ron", "Romanian"}, {"run", "Rundi"}, {"san", "Sanskrit"}, {"sin", "Sinhala"},
    {"slk", "Slovak"}, {"slv", "Slovenian"}, {"sme", "Northern Sami"}, {"sna", "Shona"},
    {"snd", "Sindhi"}, {"som", "Somali"}, {"sot", "Southern Sotho"}, {"sqi", "Albanian"},
    {"srd", "Sardinian"}, {"srp", "Serbian"}, {"ssw", "Swati"}, {"sun", "Sundanese"},
    {"swa", "Swahili"}, {"syr", "Syriac"}, {"tam", "Tamil"}, {"tat", "Tatar"},
    {"tel", "Telugu"}, {"tgk", "Tajik"}, {"tgl", "Tagalog"}, {"tir", "Tigrinya"},
    {"tsn", "Tswana"}, {"tso", "Tsonga"}, {"tuk", "Turkmen"}, {"uig", "Uyghur"},
    {"ukr", "Ukrainian"}, {"urd", "Urdu"}, {"uzb", "Uzbek"}, {"vie", "Vietnamese"},
    {"wol", "Wolof"}, {"xho", "Xhosa"}, {"yid", "Yiddish"}, {"yor", "Yoruba"},
    {"zha", "Zhuang"}, {"zul", "Zulu"},
};

// Native names of the interface languages, keyed by the interface locale's tag.
constexpr Pair kInterfaceNames[] = {
    {"af", "Afrikaans"}, {"ar", "العربية"}, {"be", "Беларуская"}, {"bg", "Български"},
    {"bn", "বাংলা"}, {"ca", "Català"}, {"cs", "Čeština"}, {"cy", "Cymraeg"}, {"da", "Dansk"},
    {"de", "Deutsch"}, {"el", "Ελληνικά"}, {"en", "English (US)"}, {"en-GB", "English (UK)"},
    {"eo", "Esperanto"}, {"es", "Español"}, {"es-419", "Español (América Latina)"},
    {"es-AR", "Español (Argentina)"}, {"es-DO", "Español (República Dominicana)"},
    {"es-MX", "Español (México)"}, {"et", "Eesti"}, {"fa", "فارسی"}, {"fi", "Suomi"},
    {"fr", "Français"}, {"gl", "Galego"}, {"he", "עברית"}, {"hi", "हिन्दी"}, {"hr", "Hrvatski"},
    {"hu", "Magyar"}, {"id", "Bahasa Indonesia"}, {"it", "Italiano"}, {"ja", "日本語"},
    {"kk", "Қазақша"}, {"kn", "ಕನ್ನಡ"}, {"ko", "한국어"}, {"lt", "Lietuvių"}, {"lv", "Latviešu"},
    {"mk", "Македонски"}, {"ml", "മലയാളം"}, {"mn", "Монгол"}, {"nb", "Norsk Bokmål"},
    {"nl", "Nederlands"}, {"pa", "ਪੰਜਾਬੀ"}, {"pl", "Polski"}, {"pt", "Português"},
    {"pt-BR", "Português (Brasil)"}, {"pt-PT", "Português (Portugal)"}, {"ro", "Română"},
    {"ru", "Русский"}, {"si", "සිංහල"}, {"sk", "Slovenčina"}, {"sl", "Slovenščina"},
    {"sq", "Shqip"}, {"sr", "Српски"}, {"sv", "Svenska"}, {"sw", "Kiswahili"}, {"ta", "தமிழ்"},
    {"te", "తెలుగు"}, {"th", "ไทย"}, {"tl", "Tagalog"}, {"tr", "Türkçe"}, {"ug", "ئۇيغۇرچە"},
    {"uk", "Українська"}, {"vi", "Tiếng Việt"}, {"yue", "粵語"}, {"yue-CN", "粤语 (简体)"},
    {"yue-HK", "粵語 (繁體)"}, {"zh", "中文"}, {"zh-Hans", "中文 (简体)"},
    {"zh-Hant", "中文 (繁體)"},
};

constexpr const char* kInterfaceLocales[] = {
    "af", "ar", "be", "bg", "bn", "ca", "cs", "cy", "da", "de", "el", "en", "en-GB", "eo",
    "es", "es-419", "es-AR", "es-DO", "es-MX", "et", "fa", "fi", "fr", "gl", "he", "hi",
    "hr", "hu", "id", "it", "ja", "kk", "kn", "ko", "lt", "lv", "mk", "ml", "mn", "nb",
    "nl", "pa", "pl", "pt", "pt-BR", "pt-PT", "ro", "ru", "si", "sk", "sl", "sq", "sr",
    "sv", "sw", "ta", "te", "th", "tl", "tr", "ug", "uk", "vi", "yue", "yue-CN", "yue-HK",
    "zh", "zh-Hant",
};

template <size_t N>
QHash<QString, QString> toHash(const Pair (&rows)[N], bool invert = false)
{
    QHash<QString, QString> map;
    map.reserve(int(N));
    for (const auto& row : rows) {
        const auto key = QString::fromUtf8(row.key);
        const auto value = QString::fromUtf8(row.value);
        if (invert)
            map.insert(value, key);
        else
            map.insert(key, value);
    }
    return map;
}

struct Tables {
    QHash<QString, QString> bibliographic = toHash(kBibliographic);
    QHash<QString, QString> twoLetter = toHash(kTwoLetter);
    QHash<QString, QString> iso3ToTwo = toHash(kTwoLetter, true);
    QHash<QString, QString> englishNames = toHash(kEnglishNames);
    QHash<QString, QString> interfaceNames = toHash(kInterfaceNames);
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

// Canonical form of a language subtag: retired codes replaced by their current ones.
QString canonicalSubtag(const QString& subtag)
{
    static const QHash<QString, QString> retired = {
        {"iw", "he"}, {"in", "id"}, {"ji", "yi"}, {"jw", "jv"}, {"mo", "ro"}, {"sh", "sr"},
    };
    return retired.value(subtag, subtag);
}

std::vector<LanguageOption> buildOptions()
{
    const auto& t = tables();
    QSet<QString> offered;
    for (const char* locale : kInterfaceLocales) {
        const auto subtag = canonicalSubtag(
            QString::fromUtf8(locale).section(QLatin1Char('-'), 0, 0).toLower());
        offered.insert(t.twoLetter.value(subtag, subtag));
    }
    std::vector<LanguageOption> options;
    for (const auto& row : kEnglishNames) {
        const auto code = QString::fromUtf8(row.key);
        if (!offered.contains(code))
            continue;
        auto label = t.interfaceNames.value(t.iso3ToTwo.value(code));
        if (label.isEmpty())
            label = QString::fromUtf8(row.value);
        options.push_back({code, label});
    }
    return options;
}

} // namespace

const std::vector<LanguageOption>& supportedLanguageOptions()
{
    static const std::vector<LanguageOption> options = buildOptions();
    return options;
}

QString bibliographicToTerminology(const QString& code)
{
    return tables().bibliographic.value(code);
}

QString twoLetterToIso3(const QString& code)
{
    return tables().twoLetter.value(code);
}

QString iso3ToTwoLetter(const QString& iso3)
{
    return tables().iso3ToTwo.value(iso3);
}

QString englishLanguageName(const QString& iso3)
{
    return tables().englishNames.value(iso3);
}

QString interfaceLanguageName(const QString& tag)
{
    return tables().interfaceNames.value(tag);
}

const std::vector<QString>& interfaceLocales()
{
    static const std::vector<QString> locales = [] {
        std::vector<QString> out;
        for (const char* l : kInterfaceLocales)
            out.push_back(QString::fromUtf8(l));
        return out;
    }();
    return locales;
}

} // namespace orvane
