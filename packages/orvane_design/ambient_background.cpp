#include "ambient_background.h"

#include "theme_registry.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QFutureWatcher>

#include <algorithm>
#include <cmath>
#include <map>

namespace orvane {

namespace {

struct Hsl {
    double h = 0, s = 0, l = 0;
};

Hsl toHsl(double r, double g, double b)
{
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out;
    out.l = (mx + mn) / 2;
    const double d = mx - mn;
    if (d == 0)
        return out; // grey: hue 0, saturation 0
    out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    out.h = h * 60;
    return out;
}

ThemeColor fromHsl(const Hsl& hsl, double alpha)
{
    const double c = (1 - std::abs(2 * hsl.l - 1)) * hsl.s;
    const double hp = std::fmod(hsl.h, 360.0) / 60.0;
    const double x = c * (1 - std::abs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) { r = c; g = x; }
    else if (hp < 2) { r = x; g = c; }
    else if (hp < 3) { g = c; b = x; }
    else if (hp < 4) { g = x; b = c; }
    else if (hp < 5) { r = x; b = c; }
    else { r = c; b = x; }
    const double m = hsl.l - c / 2;
    return {alpha, r + m, g + m, b + m};
}

struct Bucket {
    long sumR = 0, sumG = 0, sumB = 0, count = 0;
};

struct Scored {
    ThemeColor color;
    double score;
    double hue;
};

double hueDistance(double a, double b)
{
    const double d = std::abs(a - b);
    return std::min(d, 360 - d);
}

} // namespace

std::optional<std::vector<ThemeColor>> AmbientPalette::fromPixels(const std::uint8_t* px, std::size_t length)
{
    std::vector<int> order;                 // bucket keys in first-seen order
    std::map<int, Bucket> buckets;
    for (std::size_t i = 0; i + 3 < length; i += 4) {
        const int r = px[i], g = px[i + 1], b = px[i + 2], a = px[i + 3];
        if (a < 128)
            continue;
        if (0.299 * r + 0.587 * g + 0.114 * b < 18)
            continue;
        const int key = (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
        auto [it, inserted] = buckets.try_emplace(key);
        if (inserted)
            order.push_back(key);
        it->second.sumR += r;
        it->second.sumG += g;
        it->second.sumB += b;
        it->second.count += 1;
    }
    if (order.empty())
        return std::nullopt;

    std::vector<Scored> candidates;
    for (int key : order) {
        const Bucket& bk = buckets[key];
        const long r = bk.sumR / bk.count, g = bk.sumG / bk.count, b = bk.sumB / bk.count;
        const ThemeColor color = ThemeColor::fromArgb(0xFF000000u | static_cast<std::uint32_t>(r << 16 | g << 8 | b));
        const Hsl hsl = toHsl(color.r, color.g, color.b);
        candidates.push_back({color, static_cast<double>(bk.count) * (hsl.s + 0.35), hsl.h});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Scored& x, const Scored& y) { return x.score > y.score; });

    std::vector<Scored> picked;
    for (const Scored& c : candidates) {
        if (picked.size() >= 3)
            break;
        const bool close = std::any_of(picked.begin(), picked.end(),
                                       [&](const Scored& p) { return hueDistance(p.hue, c.hue) < 24; });
        if (!close)
            picked.push_back(c);
    }
    while (picked.size() < 3)
        picked.push_back(picked.back());

    std::vector<ThemeColor> out;
    for (const Scored& p : picked) {
        Hsl hsl = toHsl(p.color.r, p.color.g, p.color.b);
        hsl.s = std::clamp(hsl.s * 1.1, 0.0, 1.0);
        hsl.l = std::clamp(hsl.l * 0.55 + 0.22, 0.0, 0.7);
        out.push_back(fromHsl(hsl, 1.0));
    }
    return out;
}

std::optional<std::vector<ThemeColor>> AmbientPalette::fromImage(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(rgba.width() * rgba.height() * 4));
    for (int y = 0; y < rgba.height(); ++y) {
        const auto* line = rgba.constScanLine(y);
        bytes.insert(bytes.end(), line, line + rgba.width() * 4);
    }
    return fromPixels(bytes.data(), bytes.size());
}

std::vector<ThemeColor> AmbientPalette::effective(const std::optional<std::vector<ThemeColor>>& extracted,
                                                  const ThemeColor& accent)
{
    if (extracted && extracted->size() >= 3)
        return *extracted;
    const Hsl hsl = toHsl(accent.r, accent.g, accent.b);
    auto turned = [&](double degrees) {
        Hsl t = hsl;
        t.h = std::fmod(t.h + degrees, 360.0);
        return fromHsl(t, accent.a);
    };
    return {accent, turned(40), turned(320)};
}

QSize AmbientPalette::decodeSize(const QSize& original)
{
    if (original.width() > 32 || original.height() > 32)
        return {32, 32};
    return original;
}

// ---------------------------------------------------------------------------------------------

namespace {

QImage decodeSmall(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(AmbientPalette::decodeSize(size));
    QImage image = reader.read();
    if (!image.isNull() && (image.width() > 32 || image.height() > 32))
        image = image.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

AmbientArtwork::AmbientArtwork(QObject* parent) : QObject(parent)
{
    // Without artwork the colours follow the active theme's accent.
    connect(ThemeRegistry::notifier(), &ThemeRegistryNotifier::activeThemeChanged, this,
            &AmbientArtwork::paletteChanged);
}

AmbientArtwork::~AmbientArtwork()
{
    detach();
}

void AmbientArtwork::setSource(const QUrl& source)
{
    if (source == source_)
        return;
    source_ = source;
    emit sourceChanged();
    resolveImage();
}

void AmbientArtwork::detach()
{
    ++generation_;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
    if (response_) {
        response_->disconnect(this);
        response_->cancel();
        response_->deleteLater();
    }
}

void AmbientArtwork::resolveImage()
{
    detach();
    const quint64 gen = generation_;
    if (source_.isEmpty()) {
        if (palette_) {
            palette_.reset();
            emit paletteChanged();
        }
        return;
    }
    const QString scheme = source_.scheme();
    QQmlEngine* engine = qmlEngine(this);
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        QNetworkAccessManager* nam = engine ? engine->networkAccessManager() : nullptr;
        if (!nam) {
            failLoad(gen);
            return;
        }
        reply_ = nam->get(QNetworkRequest(source_));
        connect(reply_, &QNetworkReply::finished, this, [this, gen, reply = reply_.data()] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                failLoad(gen);
                return;
            }
            finishLoad(gen, decodeSmall(reply->readAll()));
        });
        return;
    }
    if (scheme == QLatin1String("image") && engine) {
        auto* provider = dynamic_cast<QQuickImageProvider*>(engine->imageProvider(source_.host()));
        const QString id = source_.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        if (auto* async = dynamic_cast<QQuickAsyncImageProvider*>(engine->imageProvider(source_.host()))) {
            response_ = async->requestImageResponse(id, QSize(32, 32));
            connect(response_, &QQuickImageResponse::finished, this, [this, gen, resp = response_.data()] {
                resp->deleteLater();
                QImage image;
                if (resp->errorString().isEmpty()) {
                    if (auto* factory = resp->textureFactory()) {
                        image = factory->image();
                        delete factory;
                    }
                }
                if (image.isNull())
                    failLoad(gen);
                else
                    finishLoad(gen, image.scaled(AmbientPalette::decodeSize(image.size())));
            });
            return;
        }
        if (provider && provider->imageType() == QQmlImageProviderBase::Image) {
            QSize size;
            QImage image = provider->requestImage(id, &size, QSize(32, 32));
            QTimer::singleShot(0, this, [this, gen, image] {
                if (image.isNull())
                    failLoad(gen);
                else
                    finishLoad(gen, image.scaled(AmbientPalette::decodeSize(image.size())));
            });
            return;
        }
        QTimer::singleShot(0, this, [this, gen] { failLoad(gen); });
        return;
    }

    // Local files and resources: read and decode off the interface thread.
    QString path;
    if (source_.isLocalFile())
        path = source_.toLocalFile();
    else if (scheme == QLatin1String("qrc"))
        path = QLatin1Char(':') + source_.path();
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, gen, watcher] {
        watcher->deleteLater();
        const QImage image = watcher->result();
        if (image.isNull())
            failLoad(gen);
        else
            finishLoad(gen, image);
    });
    watcher->setFuture(QtConcurrent::run([path]() -> QImage {
        if (path.isEmpty())
            return {};
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return decodeSmall(file.readAll());
    }));
}

void AmbientArtwork::finishLoad(quint64 generation, const QImage& image)
{
    if (generation != generation_)
        return;
    std::optional<std::vector<ThemeColor>> next;
    try {
        next = AmbientPalette::fromImage(image);
    } catch (...) {
        return; // keep the previous palette
    }
    palette_ = std::move(next);
    emit paletteChanged();
}

void AmbientArtwork::failLoad(quint64 generation)
{
    if (generation != generation_)
        return;
    palette_.reset();
    emit paletteChanged();
}

void AmbientArtwork::setDecodedImage(const QImage& image)
{
    detach();
    if (image.isNull())
        failLoad(generation_);
    else
        finishLoad(generation_, image.scaled(AmbientPalette::decodeSize(image.size())));
}

QColor AmbientArtwork::colorAt(int index) const
{
    const auto colors = AmbientPalette::effective(palette_, ThemeRegistry::active().colors.accent);
    return colors[static_cast<std::size_t>(index)].toQColor();
}

} // namespace orvane
