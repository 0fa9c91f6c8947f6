#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace nimbra {

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};
struct Size {
    double width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// An opaque sRGB text colour.
struct SubtitleColor {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const SubtitleColor&) const = default;
};

// A straight-alpha RGBA bitmap (the picture of a bitmap subtitle). Shared and immutable.
struct SubtitleBitmap {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    std::vector<uint8_t> rgba; // height * bytesPerRow bytes
};

struct SubtitleImage {
    std::shared_ptr<const SubtitleBitmap> cgImage;
    Rect position;   // fractions of the canvas
    Size canvasSize; // pixels
    bool isForced = false;
    bool operator==(const SubtitleImage& o) const
    {
        return cgImage == o.cgImage && position == o.position && canvasSize == o.canvasSize && isForced == o.isForced;
    }
};

struct SubtitleTextRun {
    std::string text;
    std::optional<SubtitleColor> color;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderlined = false;
    bool isStruckThrough = false;
    std::optional<std::string> fontName;
    std::optional<int> fontSize;
    bool operator==(const SubtitleTextRun&) const = default;
};

// Where a cue stands: ASS numeric-keypad alignment (1-3 bottom, 4-6 middle, 7-9 top, each row
// left to right) and a position as fractions of the picture or the script resolution.
struct SubtitleTextPlacement {
    std::optional<int> alignment;
    std::optional<Point> position;
    bool operator==(const SubtitleTextPlacement&) const = default;
};

struct SubtitleCue {
    // The body: text, image or rich text, in this order.
    struct Body {
        std::variant<std::string, SubtitleImage, std::vector<SubtitleTextRun>> value;

        static Body text(std::string t) { return {std::move(t)}; }
        static Body image(SubtitleImage i) { return {std::move(i)}; }
        static Body richText(std::vector<SubtitleTextRun> runs) { return {std::move(runs)}; }

        bool isText() const { return value.index() == 0; }
        bool isImage() const { return value.index() == 1; }
        bool isRichText() const { return value.index() == 2; }
        // The text as is, the run texts joined without separator, none for an image.
        std::optional<std::string> plainText() const;
        bool operator==(const Body&) const = default;
    };

    int64_t id = 0;
    double startTime = 0; // seconds on the source timeline
    double endTime = 0;
    Body body;
    std::optional<SubtitleTextPlacement> placement;

    bool operator==(const SubtitleCue&) const = default;
};

} // namespace nimbra
