#pragma once
// ThemeSpec: one theme as an immutable value, with its JSON document form.
//
// Every reader and writer of a theme document goes through ThemeSpec::fromJson and
// ThemeSpec::toJson. Reading validates field by field and fails with a ThemeSpecParseException
// carrying the exact message of the first failing check, or with a ThemeSpecTypeError when a
// number or flag has the wrong JSON type. Writing gives the keys in a fixed order.
//
//   auto spec = ThemeSpec::fromJson(doc);            // throws on a bad document
//   auto maybe = ThemeSpec::tryFromJson(doc);        // std::nullopt on a bad document
//   nlohmann::ordered_json out = spec.toJson();
#include <QColor>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvane {

// A colour with alpha, red, green and blue channels from 0 to 1 (sRGB). Parsed colours carry
// exact 8-bit steps; derived colours (interpolations) may lie between them.
struct ThemeColor {
    double a = 1.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    static ThemeColor fromArgb(std::uint32_t argb);
    // Each channel times 255, rounded half away from zero, low eight bits.
    std::uint32_t toArgb() const;
    // "#AARRGGBB" with upper-case digits.
    QString toHex() const;
    QColor toQColor() const;
    static ThemeColor fromQColor(const QColor& color);
    ThemeColor withAlpha(double alpha) const { return {alpha, r, g, b}; }

    bool operator==(const ThemeColor&) const = default;
};

// Channel-wise linear interpolation from x to y by t (alpha included), each channel clamped to 0..1.
ThemeColor lerpColor(const ThemeColor& x, const ThemeColor& y, double t);

enum class ThemeBorderStyle { none, solid };

// One side of a border, drawn inside the edge.
struct ThemeBorderSide {
    ThemeColor color = ThemeColor::fromArgb(0xFF000000);
    double width = 0.0;
    ThemeBorderStyle style = ThemeBorderStyle::none;

    // Style none, width 0, opaque black.
    static ThemeBorderSide none() { return {}; }
    bool operator==(const ThemeBorderSide&) const = default;
};

struct ThemeCornerRadii {
    double topLeft = 0.0;
    double topRight = 0.0;
    double bottomLeft = 0.0;
    double bottomRight = 0.0;

    static ThemeCornerRadii circular(double radius) { return {radius, radius, radius, radius}; }
    bool isUniform() const;
    bool operator==(const ThemeCornerRadii&) const = default;
};

// A focus glow: normal blur style.
struct ThemeBoxShadow {
    ThemeColor color;
    double blurRadius = 0.0;
    double spreadRadius = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    bool operator==(const ThemeBoxShadow&) const = default;
};

struct ThemeTextShadow {
    ThemeColor color;
    double blurRadius = 0.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
    bool operator==(const ThemeTextShadow&) const = default;
};

class ThemeSpecParseException : public std::exception {
public:
    explicit ThemeSpecParseException(QString message);
    const QString& message() const { return message_; }
    // "ThemeSpecParseException: " followed by the message.
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    std::string what_;
};

// A number or flag of the wrong JSON type. Callers treat it like a ThemeSpecParseException.
class ThemeSpecTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ThemeColorTokens {
    ThemeColor background;
    ThemeColor onBackground;
    ThemeColor surface;
    ThemeColor onSurface;
    ThemeColor surfaceVariant;
    ThemeColor scrim;
    ThemeColor accent;
    ThemeColor onAccent;
    ThemeColor buttonNormal;
    ThemeColor buttonFocused;
    ThemeColor buttonDisabled;
    ThemeColor buttonActive;
    ThemeColor onButtonNormal;
    ThemeColor onButtonFocused;
    ThemeColor onButtonDisabled;
    ThemeColor inputBackground;
    ThemeColor inputFocused;
    ThemeColor inputBorder;
    ThemeColor inputBorderFocused;
    ThemeColor rangeTrack;
    ThemeColor rangeProgress;
    ThemeColor rangeThumb;
    ThemeColor seekbarBuffered;
    ThemeColor badgeBackground;
    ThemeColor onBadge;
    ThemeColor badgeUnplayed;
    ThemeColor badgeWatched;
    ThemeColor recordingActive;
    ThemeColor recordingScheduled;
    std::optional<ThemeColor> error;
    std::optional<ThemeColor> card;

    // The replacement set of copyWith: exactly the colours the OLED tuning changes.
    struct Changes {
        std::optional<ThemeColor> background;
        std::optional<ThemeColor> buttonDisabled;
        std::optional<ThemeColor> buttonNormal;
        std::optional<ThemeColor> card;
        std::optional<ThemeColor> inputBackground;
        std::optional<ThemeColor> inputBorder;
        std::optional<ThemeColor> surface;
        std::optional<ThemeColor> surfaceVariant;
    };
    ThemeColorTokens copyWith(const Changes& changes) const;

    static ThemeColorTokens fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const ThemeColorTokens&) const = default;
};

struct ThemeBorderTokens {
    ThemeBorderSide cardBorder;
    ThemeBorderSide chipBorder;
    ThemeBorderSide focusBorder;
    ThemeCornerRadii cardRadius;
    ThemeCornerRadii chipRadius;
    ThemeColor chipBackground;
    std::vector<ThemeBoxShadow> focusGlow;
    std::optional<ThemeBorderSide> navBorder;

    static ThemeBorderTokens fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const ThemeBorderTokens&) const = default;
};

struct ThemeSemanticTokens {
    ThemeColor statusAvailable = ThemeColor::fromArgb(0xFF22C55E);
    ThemeColor statusRequested = ThemeColor::fromArgb(0xFF9333EA);
    ThemeColor statusPending = ThemeColor::fromArgb(0xFFEAB308);
    ThemeColor statusDownloading = ThemeColor::fromArgb(0xFF6366F1);
    ThemeColor statusError = ThemeColor::fromArgb(0xFFEF4444);
    ThemeColor mediaTypeBadgeMovie = ThemeColor::fromArgb(0xFF3B82F6);
    ThemeColor mediaTypeBadgeShow = ThemeColor::fromArgb(0xFF8B5CF6);

    static ThemeSemanticTokens fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const ThemeSemanticTokens&) const = default;
};

struct ThemeBookTokens {
    ThemeColor background = ThemeColor::fromArgb(0xFF0F182A);
    ThemeColor accent = ThemeColor::fromArgb(0xFF32B9E8);
    ThemeColor mutedText = ThemeColor::fromArgb(0xFF9EDBFF);
    ThemeColor primaryText = ThemeColor::fromArgb(0xFFDCEFFF);
    ThemeColor sectionTitle = ThemeColor::fromArgb(0xFFFFE6C3);
    ThemeColor divider = ThemeColor::fromArgb(0x223E5F82);
    ThemeColor placeholder = ThemeColor::fromArgb(0xFF2C77B7);
    ThemeColor shadow = ThemeColor::fromArgb(0x24000000);
    ThemeColor gradientTop = ThemeColor::fromArgb(0xFF18263D);
    ThemeColor gradientBottom = ThemeColor::fromArgb(0xFF0B1424);
    ThemeColor inactiveChip = ThemeColor::fromArgb(0x556388A8);
    std::vector<ThemeColor> placeholderPalette = defaultPlaceholderPalette();

    static std::vector<ThemeColor> defaultPlaceholderPalette();
    static ThemeBookTokens fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const ThemeBookTokens&) const = default;
};

struct ThemeSpec {
    static constexpr int kSupportedSchemaVersion = 1;
    // A theme document is a few kilobytes; anything far larger is refused unread.
    static constexpr qsizetype kMaxDocumentBytes = 256 * 1024;
    // Longest texts, in characters.
    static constexpr qsizetype kMaxIdLength = 128;
    static constexpr qsizetype kMaxNameLength = 200;
    static constexpr qsizetype kMaxDescriptionLength = 2000;

    QString id;
    QString displayName;
    std::optional<QString> description;
    ThemeColorTokens colors;
    ThemeBorderTokens borders;
    ThemeSemanticTokens semantic;
    ThemeBookTokens book;
    std::optional<QString> fontFamily;
    std::vector<ThemeTextShadow> textGlow;
    std::vector<ThemeColor> navColorCycle;
    bool transparentNavbarSurface = false;
    bool isGlass = false;
    bool isPixel = false;

    // Throws ThemeSpecParseException or ThemeSpecTypeError.
    static ThemeSpec fromJson(const nlohmann::ordered_json& json);
    // The theme, or nothing when the document fails to read; `error` gets the failure text.
    static std::optional<ThemeSpec> tryFromJson(const nlohmann::ordered_json& json,
                                                QString* error = nullptr);
    // Decodes JSON text first; text that is not JSON, is longer than kMaxDocumentBytes or nests
    // too deep fails like a bad document.
    static std::optional<ThemeSpec> tryFromJsonText(const QByteArray& text, QString* error = nullptr);

    nlohmann::ordered_json toJson() const;
    ThemeSpec withColors(const ThemeColorTokens& newColors) const;

    bool operator==(const ThemeSpec&) const = default;
};

} // namespace orvane
