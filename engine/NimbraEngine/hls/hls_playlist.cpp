#include "hls/hls_playlist.h"

#include "hls/hls_ingest_error.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <locale.h>

namespace nimbra {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Decodes the UTF-8 code point starting at `i`; answers its length (0 when invalid).
std::size_t decodeAt(std::string_view text, std::size_t i, char32_t& cp)
{
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    cp = b0 & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    return length;
}

// White space and line breaks: the Unicode separators (Zs, Zl, Zp), U+0009..U+000D, U+0085.
bool isTrimmable(char32_t cp)
{
    if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680)
        return true;
    if (cp >= 0x2000 && cp <= 0x200A)
        return true;
    return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string_view trimUnicode(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        char32_t cp = 0;
        const std::size_t length = decodeAt(text, start, cp);
        if (length == 0 || !isTrimmable(cp))
            break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Find the start of the last code point.
        std::size_t begin = end - 1;
        while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80 && end - begin < 4)
            --begin;
        char32_t cp = 0;
        const std::size_t length = decodeAt(text, begin, cp);
        if (length == 0 || begin + length != end || !isTrimmable(cp))
            break;
        end = begin;
    }
    return text.substr(start, end - start);
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Invalid UTF-8 sequences become U+FFFD.
std::string repairUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        std::size_t length = decodeAt(bytes, i, cp);
        const bool overlong = (length == 2 && cp < 0x80) || (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
        if (length == 0 || overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

[[noreturn]] void fail(const std::string& reason)
{
    throw HLSIngestError::playlistInvalid(reason);
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return -1;
}

} // namespace

std::array<uint8_t, 16> HLSSegmentCrypt::sequenceIV(int64_t sequence)
{
    std::array<uint8_t, 16> iv{};
    auto value = static_cast<uint64_t>(sequence);
    for (int i = 15; i >= 8; --i) {
        iv[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
    return iv;
}

std::vector<std::string_view> HLSPlaylist::splitLines(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    std::size_t i = 0;
    auto cut = [&](std::size_t end, std::size_t next) {
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = next;
        i = next;
    };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            cut(i, i + 1);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            cut(i, i + 2);
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80
                   && (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            cut(i, i + 3);
        } else {
            ++i;
        }
    }
    if (text.size() > start)
        pieces.push_back(text.substr(start));
    return pieces;
}

std::optional<std::string> HLSPlaylist::attributeValue(std::string_view name, std::string_view line)
{
    const std::string key = std::string(name) + "=";
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes)
            continue;
        if (i + key.size() > line.size())
            continue;
        if (line.compare(i, key.size(), key) != 0)
            continue;
        if (i != 0 && line[i - 1] != ':' && line[i - 1] != ',')
            continue;
        const std::size_t valueStart = i + key.size();
        if (valueStart < line.size() && line[valueStart] == '"') {
            const std::size_t close = line.find('"', valueStart + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            return repairUtf8(line.substr(valueStart + 1, close - valueStart - 1));
        }
        std::size_t end = line.find(',', valueStart);
        if (end == std::string_view::npos)
            end = line.size();
        return repairUtf8(line.substr(valueStart, end - valueStart));
    }
    return std::nullopt;
}

std::optional<double> HLSPlaylist::parseDecimal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    const auto first = static_cast<unsigned char>(text.front());
    if (first == ' ' || (first >= '\t' && first <= '\r'))
        return std::nullopt;
    // strtod needs a terminated string; an embedded NUL would end it early, which then
    // counts as text left over.
    const std::string copy(text);
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, cLocale());
    if (end == copy.c_str() || static_cast<std::size_t>(end - copy.c_str()) != copy.size())
        return std::nullopt;
    return value;
}

std::optional<int64_t> HLSPlaylist::parseInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    for (char c : text) {
        const int digit = digitValue(c);
        if (digit < 0)
            return std::nullopt;
        if (magnitude > (limit - static_cast<uint64_t>(digit)) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<uint64_t>(digit);
    }
    if (negative)
        return magnitude == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(magnitude);
    return static_cast<int64_t>(magnitude);
}

std::optional<double> HLSPlaylist::parseDuration(std::string_view value)
{
    while (!value.empty() && value.front() == ',')
        value.remove_prefix(1);
    const std::size_t comma = value.find(',');
    const auto number = parseDecimal(value.substr(0, comma));
    if (!number)
        return std::nullopt;
    if (!std::isfinite(*number) || *number > maximumDurationSeconds)
        fail("EXTINF out of range");
    return number;
}

std::optional<std::array<uint8_t, 16>> HLSPlaylist::parseIV(std::string_view text)
{
    text = trimBlanks(text);
    if (startsWith(text, "0x") || startsWith(text, "0X"))
        text.remove_prefix(2);
    if (text.size() != 32)
        return std::nullopt;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::array<uint8_t, 16> iv{};
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = hex(text[2 * i]);
        const int low = hex(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        iv[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return iv;
}

std::optional<HLSInstant> HLSPlaylist::parseProgramDateTime(std::string_view text)
{
    // YYYY-MM-DDTHH:MM:SS[.fraction][Z | +HH | +HHMM | +HH:MM]; no zone means GMT.
    text = trimBlanks(text);
    std::size_t i = 0;
    auto number = [&](std::size_t digits, int& out) {
        if (i + digits > text.size())
            return false;
        int value = 0;
        for (std::size_t k = 0; k < digits; ++k) {
            const int d = digitValue(text[i + k]);
            if (d < 0)
                return false;
            value = value * 10 + d;
        }
        i += digits;
        out = value;
        return true;
    };
    auto expect = [&](char c) {
        if (i < text.size() && text[i] == c) {
            ++i;
            return true;
        }
        return false;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(4, year) || !expect('-') || !number(2, month) || !expect('-') || !number(2, day) || !expect('T')
        || !number(2, hour) || !expect(':') || !number(2, minute) || !expect(':') || !number(2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    double fraction = 0;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        double scale = 0.1;
        std::size_t digits = 0;
        while (i < text.size() && digitValue(text[i]) >= 0) {
            fraction += digitValue(text[i]) * scale;
            scale /= 10;
            ++i;
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
    }
    int offsetSeconds = 0;
    if (i < text.size()) {
        if (text[i] == 'Z' || text[i] == 'z') {
            ++i;
        } else if (text[i] == '+' || text[i] == '-') {
            const int sign = text[i] == '-' ? -1 : 1;
            ++i;
            int offsetHours = 0, offsetMinutes = 0;
            if (!number(2, offsetHours))
                return std::nullopt;
            if (i < text.size()) {
                expect(':');
                if (!number(2, offsetMinutes))
                    return std::nullopt;
            }
            if (offsetHours > 23 || offsetMinutes > 59)
                return std::nullopt;
            offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        } else {
            return std::nullopt;
        }
    }
    if (i != text.size())
        return std::nullopt;
    // Days from the civil date (proleptic Gregorian), no time-zone database involved.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(month > 2 ? month - 3 : month + 9);
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + static_cast<long long>(doe) - 719468;
    const double seconds = static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second + fraction
                           - offsetSeconds;
    return HLSInstant(std::chrono::duration<double>(seconds));
}

HLSPlaylist HLSPlaylist::parse(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::string_view piece : splitLines(text)) {
        if (piece.size() > maximumLineBytes)
            fail("playlist line exceeds " + std::to_string(maximumLineBytes) + " bytes");
        const std::string_view trimmed = trimUnicode(piece);
        if (!trimmed.empty())
            lines.emplace_back(trimmed);
    }
    if (lines.empty() || !startsWith(lines.front(), "#EXTM3U"))
        fail("missing #EXTM3U");
    for (const std::string& line : lines) {
        if (startsWith(line, "#EXT-X-STREAM-INF"))
            return HLSPlaylist(parseMaster(lines));
    }
    return HLSPlaylist(parseMedia(lines));
}

HLSMediaPlaylist HLSPlaylist::parseMedia(const std::vector<std::string>& lines)
{
    HLSMediaPlaylist playlist;
    double targetDuration = 0;
    bool hasTargetDuration = false;
    int64_t mediaSequence = 0;
    // Plain values and flags: GCC misreads optional<double> here as maybe uninitialised.
    double pendingDuration = 0;
    bool hasPendingDuration = false;
    bool pendingDiscontinuity = false;
    std::optional<std::string> keyURI;
    std::optional<std::array<uint8_t, 16>> explicitIV;
    std::optional<HLSInstant> pendingDateTime;

    for (const std::string& line : lines) {
        const std::string_view view(line);
        if (startsWith(view, "#EXT-X-TARGETDURATION:")) {
            const auto value = parseDecimal(view.substr(22));
            if (!value) {
                hasTargetDuration = false;
                continue;
            }
            if (!std::isfinite(*value) || *value > maximumDurationSeconds)
                fail("TARGETDURATION out of range");
            targetDuration = *value;
            hasTargetDuration = true;
        } else if (startsWith(view, "#EXT-X-MEDIA-SEQUENCE:")) {
            const auto value = parseInteger(view.substr(22));
            if (!value)
                continue;
            if (*value < 0 || *value >= mediaSequenceLimit)
                fail("media sequence out of range");
            mediaSequence = *value;
        } else if (startsWith(view, "#EXTINF:")) {
            const auto duration = parseDuration(view.substr(8));
            hasPendingDuration = duration.has_value();
            pendingDuration = duration.value_or(0);
        } else if (startsWith(view, "#EXT-X-DISCONTINUITY") && !startsWith(view, "#EXT-X-DISCONTINUITY-SEQUENCE")) {
            pendingDiscontinuity = true;
        } else if (startsWith(view, "#EXT-X-KEY:")) {
            const std::string method = attributeValue("METHOD", view).value_or("NONE");
            if (method == "NONE") {
                keyURI.reset();
                explicitIV.reset();
            } else if (method == "AES-128") {
                keyURI = attributeValue("URI", view);
                const auto ivText = attributeValue("IV", view);
                explicitIV = ivText ? parseIV(*ivText) : std::nullopt;
                playlist.isEncrypted = true;
                if (!keyURI)
                    playlist.hasUnsupportedEncryption = true;
            } else {
                keyURI.reset();
                explicitIV.reset();
                playlist.isEncrypted = true;
                playlist.hasUnsupportedEncryption = true;
            }
        } else if (startsWith(view, "#EXT-X-PROGRAM-DATE-TIME:")) {
            pendingDateTime = parseProgramDateTime(view.substr(25));
        } else if (startsWith(view, "#EXT-X-MAP:")) {
            playlist.hasMap = true;
        } else if (startsWith(view, "#EXT-X-ENDLIST")) {
            playlist.hasEndList = true;
        } else if (startsWith(view, "#")) {
            continue;
        } else {
            HLSMediaSegment segment;
            segment.uri = line;
            segment.duration = hasPendingDuration ? pendingDuration : hasTargetDuration ? targetDuration : 0;
            segment.discontinuityBefore = pendingDiscontinuity;
            if (keyURI) {
                HLSSegmentCrypt crypt;
                crypt.keyURI = *keyURI;
                crypt.iv = explicitIV ? *explicitIV
                                      : HLSSegmentCrypt::sequenceIV(mediaSequence + static_cast<int64_t>(playlist.segments.size()));
                segment.crypt = std::move(crypt);
            }
            segment.programDateTime = pendingDateTime;
            if (pendingDateTime)
                pendingDateTime = *pendingDateTime + std::chrono::duration<double>(segment.duration);
            playlist.segments.push_back(std::move(segment));
            hasPendingDuration = false;
            pendingDiscontinuity = false;
        }
    }
    if (!hasTargetDuration)
        fail("missing TARGETDURATION");
    if (playlist.segments.empty())
        fail("no segments");
    playlist.targetDuration = targetDuration;
    playlist.mediaSequence = mediaSequence;
    return playlist;
}

HLSMasterPlaylist HLSPlaylist::parseMaster(const std::vector<std::string>& lines)
{
    HLSMasterPlaylist playlist;
    int64_t bandwidth = 0;
    std::optional<std::string> audioGroup;
    std::optional<std::string> subtitleGroup;
    bool awaitingURI = false;

    for (const std::string& line : lines) {
        const std::string_view view(line);
        if (startsWith(view, "#EXT-X-STREAM-INF:")) {
            const auto bandwidthText = attributeValue("BANDWIDTH", view);
            bandwidth = bandwidthText ? parseInteger(*bandwidthText).value_or(0) : 0;
            audioGroup = attributeValue("AUDIO", view);
            subtitleGroup = attributeValue("SUBTITLES", view);
            awaitingURI = true;
        } else if (startsWith(view, "#EXT-X-MEDIA:")) {
            const auto type = attributeValue("TYPE", view);
            const auto uri = attributeValue("URI", view);
            const auto group = attributeValue("GROUP-ID", view);
            if (!type || !uri || !group)
                continue;
            if (*type == "AUDIO") {
                playlist.demuxedAudioGroupIDs.insert(*group);
                playlist.audioRenditions.push_back({*group, *uri, attributeValue("DEFAULT", view) == "YES"});
            } else if (*type == "SUBTITLES") {
                HLSSubtitleRendition rendition;
                rendition.groupID = *group;
                rendition.uri = *uri;
                rendition.name = attributeValue("NAME", view).value_or("");
                rendition.language = attributeValue("LANGUAGE", view);
                rendition.isDefault = attributeValue("DEFAULT", view) == "YES";
                rendition.isForced = attributeValue("FORCED", view) == "YES";
                playlist.subtitleRenditions.push_back(std::move(rendition));
            }
        } else if (startsWith(view, "#")) {
            continue;
        } else if (awaitingURI) {
            playlist.variants.push_back({bandwidth, line, audioGroup, subtitleGroup});
            bandwidth = 0;
            audioGroup.reset();
            subtitleGroup.reset();
            awaitingURI = false;
        }
    }
    if (playlist.variants.empty())
        fail("master playlist without variants");
    return playlist;
}

} // namespace nimbra
