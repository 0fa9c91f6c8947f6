#pragma once
// Decode sizes of artwork: a layout size becomes a physical size rounded up to a multiple of
// 20 and clamped; the sizes requested per URL are remembered so that an artwork can be
// evicted at every size.
#include <QHash>
#include <QSet>
#include <QString>

#include <cmath>
#include <optional>
#include <utility>

namespace orvane {

// Logical size times the pixel ratio clamped to 1..2, rounded up.
int artworkPhysicalPixels(double logicalSize, double devicePixelRatio);

struct ArtworkDecodeBound {
    std::optional<int> width;
    std::optional<int> height;
    bool operator==(const ArtworkDecodeBound&) const = default;
};

inline size_t qHash(const ArtworkDecodeBound& b, size_t seed = 0)
{
    return qHashMulti(seed, b.width.value_or(-1), b.height.value_or(-1));
}

class ArtworkDecode {
public:
    static int widthFor(double layoutWidth, double devicePixelRatio, std::optional<double> layoutHeight = std::nullopt,
                        int maxWidth = 1920, int minWidth = 64, double scale = 1.0,
                        std::optional<double> sourceAspectRatio = std::nullopt);
    static int heightFor(double layoutHeight, double devicePixelRatio, double scale = 1.0, int minimum = 64,
                         int maximum = 1920);

    // Remembers the bound unless both sides are none (at most 4096 URLs; the map is cleared
    // when a new URL would exceed that).
    static void rememberBound(const QString& url, std::optional<int> width, std::optional<int> height);
    static QSet<ArtworkDecodeBound> boundsFor(const QString& url);
    static int rememberedUrlCount();
    static void clearBounds();
};

enum class DecodeBound { layout, none };

struct ArtworkBoundInput {
    std::optional<double> layoutWidth;
    std::optional<double> layoutHeight;
    std::optional<int> decodeWidth; // explicit
    DecodeBound mode = DecodeBound::layout;
    std::optional<double> sourceAspectRatio;
    double scale = 1.0;
    int minDecode = 64;
    int maxDecode = 1920;
    // The layout constraints, used when neither layout size is finite.
    double maxConstraintWidth = INFINITY;
    double maxConstraintHeight = INFINITY;
};

// The decode size ArtworkBound hands to its builder.
ArtworkDecodeBound artworkBoundFor(const ArtworkBoundInput& input, double devicePixelRatio);

} // namespace orvane
