#include "app/util/artwork_decode.h"

#include <algorithm>

namespace orvane {
namespace {

QHash<QString, QSet<ArtworkDecodeBound>>& bounds()
{
    static QHash<QString, QSet<ArtworkDecodeBound>> map;
    return map;
}

int quantise(int physical, int minimum, int maximum)
{
    const int rounded = physical > 0 ? ((physical + 19) / 20) * 20 : 0;
    return std::clamp(rounded, minimum, std::max(minimum, maximum));
}

bool finite(const std::optional<double>& v)
{
    return v && std::isfinite(*v);
}

} // namespace

int artworkPhysicalPixels(double logicalSize, double devicePixelRatio)
{
    const double ratio = std::clamp(std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0, 1.0, 2.0);
    return int(std::ceil(logicalSize * ratio));
}

int ArtworkDecode::widthFor(double layoutWidth, double devicePixelRatio, std::optional<double> layoutHeight, int maxWidth,
                            int minWidth, double scale, std::optional<double> sourceAspectRatio)
{
    double w = layoutWidth;
    if (finite(layoutHeight) && sourceAspectRatio && *sourceAspectRatio > 0)
        w = std::max(w, *layoutHeight * *sourceAspectRatio);
    return quantise(artworkPhysicalPixels(w * scale, devicePixelRatio), minWidth, maxWidth);
}

int ArtworkDecode::heightFor(double layoutHeight, double devicePixelRatio, double scale, int minimum, int maximum)
{
    return quantise(artworkPhysicalPixels(layoutHeight * scale, devicePixelRatio), minimum, maximum);
}

void ArtworkDecode::rememberBound(const QString& url, std::optional<int> width, std::optional<int> height)
{
    if (!width && !height)
        return;
    auto& map = bounds();
    if (!map.contains(url) && map.size() > 4095)
        map.clear();
    map[url].insert({width, height});
}

QSet<ArtworkDecodeBound> ArtworkDecode::boundsFor(const QString& url)
{
    return bounds().value(url);
}

int ArtworkDecode::rememberedUrlCount()
{
    return int(bounds().size());
}

void ArtworkDecode::clearBounds()
{
    bounds().clear();
}

ArtworkDecodeBound artworkBoundFor(const ArtworkBoundInput& in, double dpr)
{
    if (in.decodeWidth || in.mode == DecodeBound::none)
        return {in.decodeWidth, std::nullopt};
    if (finite(in.layoutWidth))
        return {ArtworkDecode::widthFor(*in.layoutWidth, dpr, finite(in.layoutHeight) ? in.layoutHeight : std::nullopt,
                                        in.maxDecode, in.minDecode, in.scale, in.sourceAspectRatio),
                std::nullopt};
    if (finite(in.layoutHeight))
        return {std::nullopt, ArtworkDecode::heightFor(*in.layoutHeight, dpr, in.scale, in.minDecode, in.maxDecode)};
    if (std::isfinite(in.maxConstraintWidth))
        return {ArtworkDecode::widthFor(in.maxConstraintWidth, dpr,
                                        std::isfinite(in.maxConstraintHeight) ? std::optional<double>(in.maxConstraintHeight)
                                                                              : std::nullopt,
                                        in.maxDecode, in.minDecode, in.scale, in.sourceAspectRatio),
                std::nullopt};
    if (std::isfinite(in.maxConstraintHeight))
        return {std::nullopt, ArtworkDecode::heightFor(in.maxConstraintHeight, dpr, in.scale, in.minDecode, in.maxDecode)};
    return {in.maxDecode, std::nullopt};
}

} // namespace orvane
