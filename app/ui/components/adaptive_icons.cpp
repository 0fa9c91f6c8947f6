#include "app/ui/components/adaptive_icons.h"

#include <toolkit/method_channel.h>

#include <QCoroTask>

#include <unordered_map>

namespace orvane {

namespace {

struct Codepoint {
    const char* name;
    char32_t code;
};

// Generated at build time from the Material Icons font package's code point list.
const Codepoint kCodepoints[] = {
#include "material_icon_codepoints.inc"
    {nullptr, 0},
};

const QHash<QString, char32_t>& codepoints()
{
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        for (const Codepoint* c = kCodepoints; c->name; ++c)
            t.insert(QString::fromLatin1(c->name), c->code);
        return t;
    }();
    return table;
}

const QHash<QString, QString>& symbolTable()
{
    static const QHash<QString, QString> table = {
        {"access_time", "clock"},
        {"schedule", "clock"},
        {"folder", "folder.fill"},
        {"folder_open", "folder"},
        {"folder_outlined", "folder"},
        {"home", "house.fill"},
        {"home_outlined", "house"},
        {"favorite", "heart.fill"},
        {"favorite_border", "heart"},
        {"star", "star.fill"},
        {"star_border", "star"},
        {"play_arrow", "play.fill"},
        {"pause", "pause"},
        {"settings", "gearshape"},
        {"video_settings", "gearshape"},
        {"code", "chevron.left.forwardslash.chevron.right"},
        {"extension", "puzzlepiece"},
        {"extension_off", "puzzlepiece"},
        {"subtitles_off", "captions.bubble"},
        {"delete_forever", "trash.slash"},
        {"hearing_disabled", "ear.badge.checkmark"},
        {"devices", "ipad.and.iphone"},
        {"explore_outlined", "safari"},
        {"cast", "airplayvideo"},
        {"cast_connected", "airplayvideo"},
        {"airplay", "airplayvideo"},
        {"more_vert", "ellipsis"},
        {"keyboard_control_rounded", "ellipsis"},
        {"now_wallpaper", "photo"},
        {"broken_image", "photo"},
        {"repeat_one", "repeat.1"},
        {"volume_off_rounded", "speaker.slash.fill"},
        {"picture_in_picture_alt_rounded", "pip.enter"},
        {"settings_remote_rounded", "dot.radiowaves.left.and.right"},
        {"search", "magnifyingglass"},
        {"close", "xmark"},
        {"check", "checkmark"},
        {"add", "plus"},
        {"remove", "minus"},
        {"delete", "trash"},
        {"person", "person.fill"},
        {"person_outline", "person"},
        {"lock", "lock.fill"},
        {"lock_outline", "lock"},
        {"notifications", "bell.fill"},
        {"notifications_outlined", "bell"},
        {"info_outline", "info.circle"},
        {"help_outline", "questionmark.circle"},
        {"wifi", "wifi"},
        {"shuffle", "shuffle"},
        {"repeat", "repeat"},
        {"skip_next", "forward.end.fill"},
        {"skip_previous", "backward.end.fill"},
        {"stop", "stop.fill"},
        {"tv", "tv"},
        {"live_tv", "tv"},
        {"music_note", "music.note"},
        {"subtitles", "captions.bubble"},
        {"download", "arrow.down.circle"},
        {"sync", "arrow.triangle.2.circlepath"},
        {"refresh", "arrow.clockwise"},
        {"visibility", "eye"},
        {"visibility_off", "eye.slash"},
        {"chevron_right", "chevron.right"},
        {"expand_more", "chevron.down"},
        {"expand_less", "chevron.up"},
        {"arrow_back", "chevron.backward"},
        {"arrow_forward", "chevron.forward"},
        {"menu", "line.3.horizontal"},
        {"palette", "paintpalette"},
        {"tune", "slider.horizontal.3"},
        {"calendar_today", "calendar"},
        {"timer", "timer"},
        {"volume_up", "speaker.wave.3.fill"},
        {"volume_down", "speaker.wave.1.fill"},
        {"storage", "internaldrive"},
        {"language", "globe"},
        {"warning_amber", "exclamationmark.triangle"},
        {"error_outline", "exclamationmark.circle"},
    };
    return table;
}

const QHash<QString, QString>& glyphTable()
{
    static const QHash<QString, QString> table = {
        {"settings", "settings"}, {"settings_outlined", "settings"}, {"person", "person"},
        {"person_outline", "person"}, {"lock", "padlock"}, {"lock_outline", "padlock"},
        {"palette", "paintbrush"}, {"color_lens", "paintbrush"}, {"text_fields", "textformat_size"},
        {"format_size", "textformat_size"}, {"play_arrow", "play_arrow"}, {"pause", "pause"},
        {"shuffle", "shuffle"}, {"volume_up", "speaker_3"}, {"wifi", "wifi"},
        {"notifications", "bell"}, {"notifications_outlined", "bell"}, {"info_outline", "info"},
        {"help_outline", "question_circle"}, {"home", "home"}, {"folder", "folder"},
        {"movie", "film"}, {"music_note", "music_note"}, {"tv", "tv"}, {"live_tv", "tv"},
        {"download", "cloud_download"}, {"download_for_offline", "arrow_down_circle_fill"},
        {"delete", "delete"}, {"delete_outline", "delete"}, {"search", "search"},
        {"favorite", "heart"}, {"favorite_border", "heart"}, {"star", "star"}, {"star_border", "star"},
        {"visibility", "eye"}, {"visibility_off", "eye_slash"}, {"chevron_right", "chevron_forward"},
        {"category", "square_grid_2x2"}, {"tune", "slider_horizontal_3"}, {"subtitles", "captions_bubble"},
        {"calendar_today", "calendar"}, {"schedule", "clock"}, {"devices", "device_phone_portrait"},
    };
    return table;
}

const QHash<QString, QRgb>& colourTable()
{
    static const QHash<QString, QRgb> table = {
        {"palette", 0xFFAF52DE}, {"color_lens", 0xFFAF52DE}, {"brightness_6", 0xFFFF9500},
        {"brightness_medium", 0xFFFF9500}, {"text_fields", 0xFF007AFF}, {"format_size", 0xFF007AFF},
        {"list_alt", 0xFF007AFF}, {"play_arrow", 0xFF34C759}, {"shuffle", 0xFFAF52DE},
        {"volume_up", 0xFFFF3B30}, {"notifications", 0xFFFF3B30}, {"notifications_outlined", 0xFFFF3B30},
        {"wifi", 0xFF007AFF}, {"lock", 0xFF8E8E93}, {"lock_outline", 0xFF8E8E93}, {"info_outline", 0xFF007AFF},
        {"help_outline", 0xFF5856D6}, {"home", 0xFF007AFF}, {"folder", 0xFF007AFF}, {"movie", 0xFFFF3B30},
        {"music_note", 0xFFFF2D55}, {"live_tv", 0xFFAF52DE}, {"tv", 0xFFAF52DE}, {"download", 0xFF34C759},
        {"download_for_offline", 0xFF34C759}, {"favorite", 0xFFFF2D55}, {"star", 0xFFFFCC00},
        {"category", 0xFFFF9500}, {"tune", 0xFF8E8E93}, {"subtitles", 0xFF5AC8FA}, {"opacity", 0xFF5AC8FA},
        {"view_sidebar", 0xFF007AFF},
    };
    return table;
}

constexpr QRgb kPalette[10] = {0xFF34C759, 0xFF007AFF, 0xFFFF9500, 0xFFFF3B30, 0xFFAF52DE,
                               0xFF5AC8FA, 0xFFFF2D55, 0xFF5856D6, 0xFFFFCC00, 0xFF30B0C7};

// Material names carry a style suffix the font's list does not ("_outlined", "_rounded").
std::optional<char32_t> lookUp(const QString& name)
{
    const auto& table = codepoints();
    for (const QString& candidate : {name, QString(name).remove(QLatin1String("_rounded")),
                                     QString(name).replace(QLatin1String("_outlined"), QLatin1String("_outline")),
                                     QString(name).remove(QLatin1String("_outlined"))}) {
        auto it = table.find(candidate);
        if (it != table.end())
            return *it;
    }
    return std::nullopt;
}

} // namespace

std::optional<char32_t> materialIconCodepoint(const QString& name)
{
    return lookUp(name);
}

std::optional<QString> sfSymbolNameFor(const QString& materialIcon)
{
    auto it = symbolTable().find(materialIcon);
    if (it == symbolTable().end())
        return std::nullopt;
    return *it;
}

QString cupertinoGlyphFor(const QString& materialIcon)
{
    return glyphTable().value(materialIcon, materialIcon);
}

QColor appleSettingsIconColorForCodepoint(const QString& materialIcon, char32_t codepoint)
{
    auto it = colourTable().find(materialIcon);
    if (it != colourTable().end())
        return QColor::fromRgba(*it);
    return QColor::fromRgba(kPalette[codepoint % 10]);
}

QColor appleSettingsIconColor(const QString& materialIcon)
{
    return appleSettingsIconColorForCodepoint(materialIcon, materialIconCodepoint(materialIcon).value_or(0));
}

QString SfSymbolRenderer::renderKey(const QString& name, double size, double scale, QColor colour)
{
    return QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(scale).arg(colour.rgba());
}

void SfSymbolRenderer::render(const QString& name, QColor colour, double size, double scale, Callback done)
{
    const QString key = renderKey(name, size, scale, colour);
    auto it = cache_.find(key);
    if (it != cache_.end()) {
        if ((*it)->finished)
            done((*it)->png);
        else
            (*it)->waiting.push_back(std::move(done));
        return;
    }
    auto entry = std::make_shared<Entry>();
    entry->waiting.push_back(std::move(done));
    cache_.insert(key, entry);
    ++calls_;
    MethodChannel channel(QStringLiteral("orvane/sf_symbols"), messenger_);
    channel.invokeMethod(QStringLiteral("render"),
                         ChannelMap{{"name", name}, {"size", size}, {"scale", scale}, {"r", colour.redF()},
                                    {"g", colour.greenF()}, {"b", colour.blueF()}, {"a", colour.alphaF()}},
                         [entry](const MethodResult& result) {
                             entry->finished = true;
                             if (result.isSuccess() && result.value().isBytes())
                                 entry->png = result.value().toBytes();
                             for (auto& callback : std::exchange(entry->waiting, {}))
                                 callback(entry->png);
                         });
}

SfSymbolRenderer& SfSymbolRenderer::instance()
{
    static SfSymbolRenderer renderer;
    return renderer;
}

QString MaterialIcons::glyph(const QString& name) const
{
    const auto code = materialIconCodepoint(name);
    if (!code)
        return {};
    const char32_t c = *code;
    return QString::fromUcs4(&c, 1);
}

} // namespace orvane
