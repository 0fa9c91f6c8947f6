#include "theme_document.h"

#include <orvane_core/outside_json.h>

#include <algorithm>
#include <cmath>

namespace orvane {

using Json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Colour

ThemeColor ThemeColor::fromArgb(std::uint32_t argb)
{
    return {((argb >> 24) & 0xFF) / 255.0, ((argb >> 16) & 0xFF) / 255.0,
            ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0};
}

namespace {

std::uint32_t channelByte(double channel)
{
    // std::round rounds half away from zero.
    const auto v = static_cast<long long>(std::round(channel * 255.0));
    return static_cast<std::uint32_t>(v) & 0xFF;
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

std::uint32_t ThemeColor::toArgb() const
{
    return channelByte(a) << 24 | channelByte(r) << 16 | channelByte(g) << 8 | channelByte(b);
}

QString ThemeColor::toHex() const
{
    return QStringLiteral("#%1").arg(toArgb(), 8, 16, QLatin1Char('0')).toUpper();
}

QColor ThemeColor::toQColor() const
{
    return QColor::fromRgbF(static_cast<float>(clamp01(r)), static_cast<float>(clamp01(g)),
                            static_cast<float>(clamp01(b)), static_cast<float>(clamp01(a)));
}

ThemeColor ThemeColor::fromQColor(const QColor& color)
{
    return {color.alphaF(), color.redF(), color.greenF(), color.blueF()};
}

ThemeColor lerpColor(const ThemeColor& x, const ThemeColor& y, double t)
{
    auto mix = [t](double p, double q) { return clamp01(p + (q - p) * t); };
    return {mix(x.a, y.a), mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b)};
}

bool ThemeCornerRadii::isUniform() const
{
    return topLeft == topRight && topLeft == bottomLeft && topLeft == bottomRight;
}

ThemeSpecParseException::ThemeSpecParseException(QString message)
    : message_(std::move(message)), what_(toString().toStdString())
{
}

QString ThemeSpecParseException::toString() const
{
    return QStringLiteral("ThemeSpecParseException: ") + message_;
}

// ---------------------------------------------------------------------------------------------
// Reading helpers

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw ThemeSpecParseException(message);
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The member value, or a null value when the key is absent.
const Json& member(const Json& object, const char* key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}

bool isHex(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

ThemeColor readColor(const Json& value, const QString& path)
{
    if (!value.is_string())
        fail(QStringLiteral("Field \"%1\" must be a hex color string.").arg(path));
    const QString raw = q(value.get<std::string>());
    QString text = raw.trimmed();
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    QString full;
    if (text.size() == 3) {
        full = QStringLiteral("FF");
        for (QChar c : text)
            full += QString(2, c);
    } else if (text.size() == 6) {
        full = QStringLiteral("FF") + text;
    } else if (text.size() == 8) {
        full = text;
    } else {
        fail(QStringLiteral("Field \"%1\" has invalid color \"%2\" (expected #RGB, #RRGGBB or #AARRGGBB).")
                 .arg(path, raw));
    }
    if (!isHex(full))
        fail(QStringLiteral("Field \"%1\" has invalid color \"%2\".").arg(path, raw));
    return ThemeColor::fromArgb(full.toUInt(nullptr, 16));
}

std::optional<ThemeColor> readOptionalColor(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (value.is_null())
        return std::nullopt;
    return readColor(value, QString::fromLatin1(key));
}

// A number where one is expected; absent or null gives `fallback`, another type is a type error.
double readNumber(const Json& value, double fallback, const QString& path)
{
    if (value.is_null())
        return fallback;
    if (!value.is_number())
        throw ThemeSpecTypeError("Theme field \"" + path.toStdString() + "\" must be a number.");
    return value.get<double>();
}

bool readFlag(const Json& object, const char* key)
{
    const Json& value = member(object, key);
    if (value.is_null())
        return false;
    if (!value.is_boolean())
        throw ThemeSpecTypeError(std::string("Theme field \"") + key + "\" must be a boolean.");
    return value.get<bool>();
}

// A text field no longer than `maxLength` characters.
QString boundedText(const Json& value, const char* key, qsizetype maxLength)
{
    const std::string& raw = value.get_ref<const std::string&>();
    // UTF-8 takes at least one byte per character: most over-long texts are refused unconverted.
    if (raw.size() > std::size_t(maxLength) * 4)
        fail(QStringLiteral("Theme \"%1\" is longer than %2 characters.").arg(QLatin1String(key)).arg(maxLength));
    QString text = q(raw);
    if (text.size() > maxLength)
        fail(QStringLiteral("Theme \"%1\" is longer than %2 characters.").arg(QLatin1String(key)).arg(maxLength));
    return text;
}

std::optional<QString> readOptionalText(const Json& object, const char* key, qsizetype maxLength)
{
    const Json& value = member(object, key);
    if (!value.is_string())
        return std::nullopt;
    QString text = boundedText(value, key, maxLength).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

ThemeBorderSide readBorderSide(const Json& value, const QString& path)
{
    if (value.is_null())
        return ThemeBorderSide::none();
    if (!value.is_object())
        fail(QStringLiteral("Field \"%1\" must be an object.").arg(path));
    ThemeBorderSide side;
    const Json& color = member(value, "color");
    side.color = color.is_null() ? ThemeColor::fromArgb(0x00000000)
                                 : readColor(color, path + QStringLiteral(".color"));
    side.width = readNumber(member(value, "width"), 1.0, path + QStringLiteral(".width"));
    if (!(side.width >= 0.0 && side.width <= 16.0))
        fail(QStringLiteral("Field \"%1.width\" must be between 0 and 16.").arg(path));
    side.style = ThemeBorderStyle::solid;
    return side;
}

ThemeCornerRadii readRadii(const Json& value, const QString& path)
{
    if (value.is_number()) {
        const double r = value.get<double>();
        if (!(r >= 0.0 && r <= 9999.0))
            fail(QStringLiteral("Field \"%1\" out of range.").arg(path));
        return ThemeCornerRadii::circular(r);
    }
    if (value.is_object()) {
        return {readNumber(member(value, "topLeft"), 0.0, path + QStringLiteral(".topLeft")),
                readNumber(member(value, "topRight"), 0.0, path + QStringLiteral(".topRight")),
                readNumber(member(value, "bottomLeft"), 0.0, path + QStringLiteral(".bottomLeft")),
                readNumber(member(value, "bottomRight"), 0.0, path + QStringLiteral(".bottomRight"))};
    }
    fail(QStringLiteral("Field \"%1\" must be a number or an object with corner radii.").arg(path));
}

std::vector<ThemeBoxShadow> readFocusGlow(const Json& value)
{
    std::vector<ThemeBoxShadow> out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        fail(QStringLiteral("\"focusGlow\" must be a list."));
    if (value.size() > 8)
        fail(QStringLiteral("\"focusGlow\" allows at most 8 shadows."));
    const QString path = QStringLiteral("focusGlow");
    for (const Json& entry : value) {
        if (!entry.is_object())
            fail(QStringLiteral("Each \"focusGlow\" entry must be an object."));
        ThemeBoxShadow s;
        s.color = readColor(member(entry, "color"), QStringLiteral("focusGlow.color"));
        s.blurRadius = readNumber(member(entry, "blurRadius"), 0.0, path + QStringLiteral(".blurRadius"));
        s.spreadRadius = readNumber(member(entry, "spreadRadius"), 0.0, path + QStringLiteral(".spreadRadius"));
        s.offsetX = readNumber(member(entry, "offsetX"), 0.0, path + QStringLiteral(".offsetX"));
        s.offsetY = readNumber(member(entry, "offsetY"), 0.0, path + QStringLiteral(".offsetY"));
        if (!(s.blurRadius >= 0.0 && s.blurRadius <= 64.0) || !(s.spreadRadius >= -32.0 && s.spreadRadius <= 32.0))
            fail(QStringLiteral("\"focusGlow\" values out of range."));
        out.push_back(s);
    }
    return out;
}

std::vector<ThemeTextShadow> readTextGlow(const Json& value)
{
    std::vector<ThemeTextShadow> out;
    if (value.is_null())
        return out;
    if (!value.is_array())
        fail(QStringLiteral("\"textGlow\" must be a list."));
    if (value.size() > 8)
        fail(QStringLiteral("\"textGlow\" allows at most 8 shadows."));
    const QString path = QStringLiteral("textGlow");
    for (const Json& entry : value) {
        if (!entry.is_object())
            fail(QStringLiteral("Each \"textGlow\" entry must be an object."));
        ThemeTextShadow s;
        s.color = readColor(member(entry, "color"), QStringLiteral("textGlow.color"));
        s.blurRadius = readNumber(member(entry, "blurRadius"), 0.0, path + QStringLiteral(".blurRadius"));
        s.offsetX = readNumber(member(entry, "offsetX"), 0.0, path + QStringLiteral(".offsetX"));
        s.offsetY = readNumber(member(entry, "offsetY"), 0.0, path + QStringLiteral(".offsetY"));
        if (!(s.blurRadius >= 0.0 && s.blurRadius <= 64.0))
            fail(QStringLiteral("\"textGlow.blurRadius\" out of range."));
        out.push_back(s);
    }
    return out;
}

std::vector<ThemeColor> readColorList(const Json& value, const QString& path)
{
    std::vector<ThemeColor> out;
    for (std::size_t i = 0; i < value.size(); ++i)
        out.push_back(readColor(value[i], QStringLiteral("%1[%2]").arg(path).arg(i)));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Writing helpers

Json writeColor(const ThemeColor& c)
{
    return c.toHex().toStdString();
}

Json writeBorderSide(const ThemeBorderSide& side)
{
    Json out = Json::object();
    out["color"] = writeColor(side.color);
    out["width"] = static_cast<double>(side.width);
    return out;
}

Json writeRadii(const ThemeCornerRadii& r)
{
    if (r.isUniform())
        return static_cast<double>(r.topLeft);
    Json out = Json::object();
    out["topLeft"] = r.topLeft;
    out["topRight"] = r.topRight;
    out["bottomLeft"] = r.bottomLeft;
    out["bottomRight"] = r.bottomRight;
    return out;
}

Json writeColorList(const std::vector<ThemeColor>& list)
{
    Json out = Json::array();
    for (const auto& c : list)
        out.push_back(writeColor(c));
    return out;
}

// The 29 required colour tokens, in declaration order.
template <typename Tokens, typename F>
void forEachRequiredColor(Tokens& t, F&& f)
{
    f("background", t.background);
    f("onBackground", t.onBackground);
    f("surface", t.surface);
    f("onSurface", t.onSurface);
    f("surfaceVariant", t.surfaceVariant);
    f("scrim", t.scrim);
    f("accent", t.accent);
    f("onAccent", t.onAccent);
    f("buttonNormal", t.buttonNormal);
    f("buttonFocused", t.buttonFocused);
    f("buttonDisabled", t.buttonDisabled);
    f("buttonActive", t.buttonActive);
    f("onButtonNormal", t.onButtonNormal);
    f("onButtonFocused", t.onButtonFocused);
    f("onButtonDisabled", t.onButtonDisabled);
    f("inputBackground", t.inputBackground);
    f("inputFocused", t.inputFocused);
    f("inputBorder", t.inputBorder);
    f("inputBorderFocused", t.inputBorderFocused);
    f("rangeTrack", t.rangeTrack);
    f("rangeProgress", t.rangeProgress);
    f("rangeThumb", t.rangeThumb);
    f("seekbarBuffered", t.seekbarBuffered);
    f("badgeBackground", t.badgeBackground);
    f("onBadge", t.onBadge);
    f("badgeUnplayed", t.badgeUnplayed);
    f("badgeWatched", t.badgeWatched);
    f("recordingActive", t.recordingActive);
    f("recordingScheduled", t.recordingScheduled);
}

template <typename Tokens, typename F>
void forEachSemanticColor(Tokens& t, F&& f)
{
    f("statusAvailable", t.statusAvailable);
    f("statusRequested", t.statusRequested);
    f("statusPending", t.statusPending);
    f("statusDownloading", t.statusDownloading);
    f("statusError", t.statusError);
    f("mediaTypeBadgeMovie", t.mediaTypeBadgeMovie);
    f("mediaTypeBadgeShow", t.mediaTypeBadgeShow);
}

template <typename Tokens, typename F>
void forEachBookColor(Tokens& t, F&& f)
{
    f("background", t.background);
    f("accent", t.accent);
    f("mutedText", t.mutedText);
    f("primaryText", t.primaryText);
    f("sectionTitle", t.sectionTitle);
    f("divider", t.divider);
    f("placeholder", t.placeholder);
    f("shadow", t.shadow);
    f("gradientTop", t.gradientTop);
    f("gradientBottom", t.gradientBottom);
    f("inactiveChip", t.inactiveChip);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Token groups

ThemeColorTokens ThemeColorTokens::fromJson(const Json& json)
{
    ThemeColorTokens t;
    forEachRequiredColor(t, [&](const char* key, ThemeColor& field) {
        field = readColor(member(json, key), QString::fromLatin1(key));
    });
    t.error = readOptionalColor(json, "error");
    t.card = readOptionalColor(json, "card");
    return t;
}

Json ThemeColorTokens::toJson() const
{
    Json out = Json::object();
    forEachRequiredColor(*this, [&](const char* key, const ThemeColor& field) { out[key] = writeColor(field); });
    if (error)
        out["error"] = writeColor(*error);
    if (card)
        out["card"] = writeColor(*card);
    return out;
}

ThemeColorTokens ThemeColorTokens::copyWith(const Changes& c) const
{
    ThemeColorTokens t = *this;
    if (c.background) t.background = *c.background;
    if (c.buttonDisabled) t.buttonDisabled = *c.buttonDisabled;
    if (c.buttonNormal) t.buttonNormal = *c.buttonNormal;
    if (c.card) t.card = *c.card;
    if (c.inputBackground) t.inputBackground = *c.inputBackground;
    if (c.inputBorder) t.inputBorder = *c.inputBorder;
    if (c.surface) t.surface = *c.surface;
    if (c.surfaceVariant) t.surfaceVariant = *c.surfaceVariant;
    return t;
}

ThemeBorderTokens ThemeBorderTokens::fromJson(const Json& json)
{
    ThemeBorderTokens t;
    t.cardBorder = readBorderSide(member(json, "cardBorder"), QStringLiteral("cardBorder"));
    t.chipBorder = readBorderSide(member(json, "chipBorder"), QStringLiteral("chipBorder"));
    t.focusBorder = readBorderSide(member(json, "focusBorder"), QStringLiteral("focusBorder"));
    t.cardRadius = readRadii(member(json, "cardRadius"), QStringLiteral("cardRadius"));
    t.chipRadius = readRadii(member(json, "chipRadius"), QStringLiteral("chipRadius"));
    t.chipBackground = readColor(member(json, "chipBackground"), QStringLiteral("chipBackground"));
    t.focusGlow = readFocusGlow(member(json, "focusGlow"));
    if (json.is_object() && json.contains("navBorder"))
        t.navBorder = readBorderSide(json.at("navBorder"), QStringLiteral("navBorder"));
    return t;
}

Json ThemeBorderTokens::toJson() const
{
    Json out = Json::object();
    out["cardBorder"] = writeBorderSide(cardBorder);
    out["chipBorder"] = writeBorderSide(chipBorder);
    out["focusBorder"] = writeBorderSide(focusBorder);
    out["cardRadius"] = writeRadii(cardRadius);
    out["chipRadius"] = writeRadii(chipRadius);
    out["chipBackground"] = writeColor(chipBackground);
    Json glow = Json::array();
    for (const auto& s : focusGlow) {
        Json e = Json::object();
        e["color"] = writeColor(s.color);
        e["blurRadius"] = s.blurRadius;
        e["spreadRadius"] = s.spreadRadius;
        e["offsetX"] = s.offsetX;
        e["offsetY"] = s.offsetY;
        glow.push_back(std::move(e));
    }
    out["focusGlow"] = std::move(glow);
    if (navBorder)
        out["navBorder"] = writeBorderSide(*navBorder);
    return out;
}

ThemeSemanticTokens ThemeSemanticTokens::fromJson(const Json& json)
{
    ThemeSemanticTokens t;
    if (!json.is_object())
        return t;
    forEachSemanticColor(t, [&](const char* key, ThemeColor& field) {
        // "statusError" may be missing (it keeps its default); present, it must be a colour.
        if (std::string_view(key) == "statusError" && !json.contains(key))
            return;
        field = readColor(member(json, key), QStringLiteral("semantic.") + QString::fromLatin1(key));
    });
    return t;
}

Json ThemeSemanticTokens::toJson() const
{
    Json out = Json::object();
    forEachSemanticColor(*this, [&](const char* key, const ThemeColor& field) { out[key] = writeColor(field); });
    return out;
}

std::vector<ThemeColor> ThemeBookTokens::defaultPlaceholderPalette()
{
    static const std::vector<ThemeColor> palette = [] {
        std::vector<ThemeColor> p;
        for (std::uint32_t argb : {0xFF1A5C9Au, 0xFF2E7D32u, 0xFF6A1B9Au, 0xFF00695Cu, 0xFFC62828u,
                                   0xFF4527A0u, 0xFF558B2Fu, 0xFF283593u, 0xFF4E342Eu, 0xFF00838Fu})
            p.push_back(ThemeColor::fromArgb(argb));
        return p;
    }();
    return palette;
}

ThemeBookTokens ThemeBookTokens::fromJson(const Json& json)
{
    ThemeBookTokens t;
    if (!json.is_object())
        return t;
    forEachBookColor(t, [&](const char* key, ThemeColor& field) {
        field = readColor(member(json, key), QStringLiteral("book.") + QString::fromLatin1(key));
    });
    const Json& palette = member(json, "placeholderPalette");
    if (!palette.is_null()) {
        if (!palette.is_array())
            fail(QStringLiteral("\"book.placeholderPalette\" must be a list."));
        if (palette.empty() || palette.size() > 16)
            fail(QStringLiteral("\"book.placeholderPalette\" must have 1 to 16 colors."));
        t.placeholderPalette = readColorList(palette, QStringLiteral("book.placeholderPalette"));
    }
    return t;
}

Json ThemeBookTokens::toJson() const
{
    Json out = Json::object();
    forEachBookColor(*this, [&](const char* key, const ThemeColor& field) { out[key] = writeColor(field); });
    out["placeholderPalette"] = writeColorList(placeholderPalette);
    return out;
}

// ---------------------------------------------------------------------------------------------
// ThemeSpec

ThemeSpec ThemeSpec::fromJson(const Json& json)
{
    if (!json.is_object())
        throw ThemeSpecTypeError("A theme document must be a JSON object.");

    const Json& version = member(json, "schemaVersion");
    if (!version.is_null()) {
        if (!version.is_number())
            throw ThemeSpecTypeError("Theme field \"schemaVersion\" must be a number.");
        const double v = std::trunc(version.get<double>());
        if (v > kSupportedSchemaVersion)
            fail(QStringLiteral("Unsupported theme schemaVersion: %1. This client supports up to %2.")
                     .arg(q(version.dump()))
                     .arg(kSupportedSchemaVersion));
    }

    ThemeSpec spec;
    const Json& id = member(json, "id");
    if (!id.is_string() || id.get<std::string>().empty())
        fail(QStringLiteral("Theme \"id\" must be a non-empty string."));
    spec.id = boundedText(id, "id", kMaxIdLength);
    const Json& name = member(json, "displayName");
    if (!name.is_string() || name.get<std::string>().empty())
        fail(QStringLiteral("Theme \"displayName\" must be a non-empty string."));
    spec.displayName = boundedText(name, "displayName", kMaxNameLength);

    const Json& colors = member(json, "colors");
    const Json& borders = member(json, "borders");
    if (!colors.is_object() || !borders.is_object())
        fail(QStringLiteral("Theme must contain \"colors\" and \"borders\" objects."));

    spec.fontFamily = readOptionalText(json, "fontFamily", kMaxNameLength);
    spec.description = readOptionalText(json, "description", kMaxDescriptionLength);

    spec.colors = ThemeColorTokens::fromJson(colors);
    spec.borders = ThemeBorderTokens::fromJson(borders);
    spec.semantic = ThemeSemanticTokens::fromJson(member(json, "semantic"));
    spec.book = ThemeBookTokens::fromJson(member(json, "book"));

    spec.textGlow = readTextGlow(member(json, "textGlow"));
    const Json& cycle = member(json, "navColorCycle");
    if (!cycle.is_null()) {
        if (!cycle.is_array())
            fail(QStringLiteral("\"navColorCycle\" must be a list."));
        if (cycle.size() > 16)
            fail(QStringLiteral("\"navColorCycle\" allows at most 16 colours."));
        spec.navColorCycle = readColorList(cycle, QStringLiteral("navColorCycle"));
    }
    spec.transparentNavbarSurface = readFlag(json, "transparentNavbarSurface");
    spec.isGlass = readFlag(json, "isGlass");
    spec.isPixel = readFlag(json, "isPixel");
    return spec;
}

std::optional<ThemeSpec> ThemeSpec::tryFromJson(const Json& json, QString* error)
{
    try {
        return fromJson(json);
    } catch (const ThemeSpecParseException& e) {
        if (error)
            *error = e.toString();
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

std::optional<ThemeSpec> ThemeSpec::tryFromJsonText(const QByteArray& text, QString* error)
{
    if (text.size() > kMaxDocumentBytes) {
        if (error)
            *error = QStringLiteral("The theme document is larger than %1 bytes.").arg(kMaxDocumentBytes);
        return std::nullopt;
    }
    Json json;
    try {
        json = parseOutsideOrderedJson(std::string_view(text.constData(), std::size_t(text.size())));
    } catch (const OutsideJsonError& e) {
        if (error)
            *error = e.kind() == OutsideJsonError::Kind::tooDeep
                ? QStringLiteral("The theme document nests deeper than %1 levels.").arg(kMaxJsonDepth)
                : QStringLiteral("The theme document is not valid JSON.");
        return std::nullopt;
    }
    return tryFromJson(json, error);
}

Json ThemeSpec::toJson() const
{
    Json out = Json::object();
    out["schemaVersion"] = kSupportedSchemaVersion;
    out["id"] = id.toStdString();
    out["displayName"] = displayName.toStdString();
    if (description)
        out["description"] = description->toStdString();
    if (fontFamily)
        out["fontFamily"] = fontFamily->toStdString();
    if (!textGlow.empty()) {
        Json glow = Json::array();
        for (const auto& s : textGlow) {
            Json e = Json::object();
            e["color"] = writeColor(s.color);
            e["blurRadius"] = s.blurRadius;
            e["offsetX"] = s.offsetX;
            e["offsetY"] = s.offsetY;
            glow.push_back(std::move(e));
        }
        out["textGlow"] = std::move(glow);
    }
    if (!navColorCycle.empty())
        out["navColorCycle"] = writeColorList(navColorCycle);
    if (transparentNavbarSurface)
        out["transparentNavbarSurface"] = true;
    if (isGlass)
        out["isGlass"] = true;
    if (isPixel)
        out["isPixel"] = true;
    out["colors"] = colors.toJson();
    out["borders"] = borders.toJson();
    out["semantic"] = semantic.toJson();
    out["book"] = book.toJson();
    return out;
}

ThemeSpec ThemeSpec::withColors(const ThemeColorTokens& newColors) const
{
    ThemeSpec copy = *this;
    copy.colors = newColors;
    return copy;
}

} // namespace orvane
