#include "sf_symbol_channel.h"

#include "symbol_renderer.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace zerivu {
namespace {

// A present value that is not a finite number counts as absent.
double numberOr(const orvane::ChannelValue& value, double fallback)
{
    if (!value.isNumber())
        return fallback;
    const double number = value.toDouble();
    return std::isfinite(number) ? number : fallback;
}

double component(const orvane::ChannelValue& arguments, const char* key)
{
    return std::clamp(numberOr(arguments[key], 1.0), 0.0, 1.0);
}

} // namespace

orvane::MethodResult handleSfSymbolCall(const orvane::MethodCall& call)
{
    if (call.method != QLatin1String("render"))
        return orvane::MethodResult::notImplemented();
    const orvane::ChannelValue& arguments = call.arguments;
    if (!arguments.isMap() || !arguments["name"].isString())
        return orvane::MethodResult::notImplemented();

    const double size = numberOr(arguments["size"], 18.0);
    const QColor color = QColor::fromRgbF(static_cast<float>(component(arguments, "r")),
                                          static_cast<float>(component(arguments, "g")),
                                          static_cast<float>(component(arguments, "b")),
                                          static_cast<float>(component(arguments, "a")));
    const std::optional<QByteArray> png = SymbolRenderer::render(arguments["name"].toString(), size, color);
    if (!png)
        return orvane::MethodResult::success();
    return orvane::MethodResult::success(orvane::ChannelValue::bytes(*png));
}

orvane::MethodChannel* createSfSymbolChannel(orvane::BinaryMessenger& messenger, QObject* parent)
{
    auto* channel = new orvane::MethodChannel(QString::fromLatin1(kSfSymbolChannelName), &messenger,
                                              orvane::ChannelSide::Native, parent);
    channel->setMethodCallHandler([](const orvane::MethodCall& call, orvane::MethodResultReply reply) {
        reply.reply(handleSfSymbolCall(call));
    });
    return channel;
}

} // namespace zerivu
