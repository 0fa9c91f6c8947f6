#include "dash/mpd_parser_delegate.h"

#include "platform/url_types.h"
#include "source/range_requests.h"

#include <expat.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace nimbra {

namespace {

// Expat hands namespaced names as "<namespace URI><separator><local name>".
constexpr char kNamespaceSeparator = '\x01';

std::string localName(const XML_Char* name)
{
    std::string_view text(name);
    if (const size_t at = text.rfind(kNamespaceSeparator); at != std::string_view::npos)
        text = text.substr(at + 1);
    if (const size_t at = text.rfind(':'); at != std::string_view::npos)
        text = text.substr(at + 1);
    return std::string(text);
}

std::string trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::optional<std::string> attribute(const MPDParserDelegate::Attributes& attributes, const std::string& name)
{
    const auto found = attributes.find(name);
    if (found == attributes.end())
        return std::nullopt;
    return found->second;
}

struct ExpatContext {
    MPDParserDelegate* delegate = nullptr;
    XML_Parser parser = nullptr;
};

void refuse(ExpatContext& context, const std::string& what)
{
    if (!context.delegate->failure)
        context.delegate->failure = DASHSourceError::malformedManifest(what);
    XML_StopParser(context.parser, XML_FALSE);
}

void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto& context = *static_cast<ExpatContext*>(user);
    MPDParserDelegate::Attributes map;
    for (const XML_Char** a = attributes; a && a[0]; a += 2)
        map.emplace(localName(a[0]), a[1]);
    if (!context.delegate->startElement(localName(name), map))
        XML_StopParser(context.parser, XML_FALSE);
}

void XMLCALL onEnd(void* user, const XML_Char*)
{
    static_cast<ExpatContext*>(user)->delegate->endElement();
}

void XMLCALL onCharacters(void* user, const XML_Char* data, int length)
{
    static_cast<ExpatContext*>(user)->delegate->characters(std::string_view(data, static_cast<size_t>(length)));
}

// A manifest never needs a document type: refusing it refuses every entity declaration, so
// neither external entities nor entity expansion can be asked of the parser.
void XMLCALL onDoctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    refuse(*static_cast<ExpatContext*>(user), "document type declarations are refused");
}

void XMLCALL onEntityDeclaration(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*)
{
    refuse(*static_cast<ExpatContext*>(user), "entity declarations are refused");
}

int XMLCALL onExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    return XML_STATUS_ERROR;
}

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

} // namespace

MPDParserDelegate::MPDParserDelegate(std::string manifestURL_) : manifestURL(std::move(manifestURL_)) {}

DASHManifest MPDParserDelegate::run(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator));
    if (!parser)
        throw DASHSourceError::malformedManifest("no XML parser");
    ExpatContext context{this, parser.get()};
    XML_SetUserData(parser.get(), &context);
    XML_SetElementHandler(parser.get(), &onStart, &onEnd);
    XML_SetCharacterDataHandler(parser.get(), &onCharacters);
    XML_SetStartDoctypeDeclHandler(parser.get(), &onDoctype);
    XML_SetEntityDeclHandler(parser.get(), &onEntityDeclaration);
    XML_SetExternalEntityRefHandler(parser.get(), &onExternalEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    const auto status = XML_Parse(parser.get(), reinterpret_cast<const char*>(bytes.data()),
                                  static_cast<int>(bytes.size()), XML_TRUE);
    if (failure)
        throw *failure;
    if (status != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(parser.get());
        const XML_LChar* message = XML_ErrorString(code);
        throw DASHSourceError::malformedManifest(
            (message ? std::string(message) : std::string("unknown XML error")) + " at line "
            + std::to_string(XML_GetCurrentLineNumber(parser.get())));
    }
    if (!sawRoot)
        throw DASHSourceError::notAManifest();
    return manifest;
}

MPDParserDelegate::Level& MPDParserDelegate::innermostLevel()
{
    if (inRepresentation)
        return representation;
    if (inAdaptation)
        return adaptation;
    if (inPeriod)
        return period;
    return mpd;
}

bool MPDParserDelegate::startElement(const std::string& name, const Attributes& attributes)
{
    if (stack.empty()) {
        if (name != "MPD") {
            failure = DASHSourceError::notAManifest();
            return false;
        }
        sawRoot = true;
        manifest.isDynamic = attribute(attributes, "type") == "dynamic";
        if (const auto duration = attribute(attributes, "mediaPresentationDuration"))
            manifest.durationSeconds = parseDuration(*duration);
    } else if (name == "Period") {
        inPeriod = true;
        period = Level{};
        ++manifest.periodCount;
        if (!manifest.durationSeconds)
            if (const auto duration = attribute(attributes, "duration"))
                manifest.durationSeconds = parseDuration(*duration);
    } else if (name == "AdaptationSet") {
        inAdaptation = true;
        adaptation = Level{};
        adaptation.mimeType = attribute(attributes, "mimeType");
        adaptation.codecs = attribute(attributes, "codecs");
        adaptation.contentType = attribute(attributes, "contentType");
        adaptation.language = attribute(attributes, "lang");
        adaptationAttributes = attributes;
        adaptationComponents.clear();
        representations.clear();
    } else if (name == "ContentComponent") {
        if (inAdaptation && !inRepresentation)
            if (const auto type = attribute(attributes, "contentType"))
                adaptationComponents.push_back(*type);
    } else if (name == "Representation") {
        inRepresentation = true;
        representation = Level{};
        representation.mimeType = attribute(attributes, "mimeType");
        representation.codecs = attribute(attributes, "codecs");
        representation.language = attribute(attributes, "lang");
        representationAttributes = attributes;
    } else if (name == "SegmentBase") {
        SegmentInfo info;
        if (const auto range = attribute(attributes, "indexRange"))
            info.indexRange = parseByteRange(*range);
        innermostLevel().segment = info;
    } else if (name == "Initialization") {
        if (stack.back() == "SegmentBase")
            readInitialization(attributes, innermostLevel());
    } else if (name == "SegmentTemplate") {
        innermostLevel().hasTemplate = true;
    } else if (name == "SegmentList") {
        innermostLevel().hasList = true;
    } else if (name == "ContentProtection") {
        innermostLevel().isProtected = true;
    }
    stack.push_back(name);
    text.clear();
    return true;
}

void MPDParserDelegate::endElement()
{
    if (stack.empty())
        return;
    const std::string name = std::move(stack.back());
    stack.pop_back();
    const std::string value = trimmed(text);
    text.clear();
    if (name == "BaseURL") {
        Level& level = innermostLevel();
        if (!level.baseURL && !value.empty())
            level.baseURL = value;
    } else if (name == "Label") {
        if (inAdaptation && !inRepresentation && !adaptation.label && !value.empty())
            adaptation.label = value;
    } else if (name == "Representation") {
        if (inRepresentation) {
            inRepresentation = false;
            if (auto made = makeRepresentation())
                representations.push_back(std::move(*made));
        }
    } else if (name == "AdaptationSet") {
        if (inAdaptation) {
            inAdaptation = false;
            DASHManifest::AdaptationSet set;
            bool shared = !representations.empty();
            for (const auto& r : representations)
                shared = shared && r.kind == representations.front().kind;
            set.kind = shared ? representations.front().kind : adaptationKind();
            set.representations = std::move(representations);
            representations.clear();
            manifest.adaptationSets.push_back(std::move(set));
        }
    } else if (name == "Period") {
        inPeriod = false;
    }
}

void MPDParserDelegate::characters(std::string_view data)
{
    // Only BaseURL and Label texts are read; a body of character data is cut at the bound
    // that a manifest has anyway.
    if (text.size() + data.size() <= static_cast<size_t>(DASHSourceError::kManifestByteBound))
        text.append(data);
}

void MPDParserDelegate::readInitialization(const Attributes& attributes, Level& level)
{
    if (!level.segment)
        return;
    if (const auto range = attribute(attributes, "range"))
        level.segment->initialization = parseByteRange(*range);
    else
        level.segment->initialization.reset();
    if (attributes.contains("sourceURL"))
        level.segment->initializationHasSourceURL = true;
}

std::optional<int64_t> MPDParserDelegate::integerAttribute(const std::string& name) const
{
    if (const auto value = attribute(representationAttributes, name))
        return RangeRequests::parseDecimal(*value);
    if (const auto value = attribute(adaptationAttributes, name))
        return RangeRequests::parseDecimal(*value);
    return std::nullopt;
}

std::optional<std::string> MPDParserDelegate::adaptationContentType() const
{
    if (adaptation.contentType)
        return adaptation.contentType;
    if (adaptationComponents.size() == 1)
        return adaptationComponents.front();
    return std::nullopt;
}

DASHManifest::Kind MPDParserDelegate::adaptationKind() const
{
    return DASHManifest::classifyRepresentation(adaptationContentType(), adaptation.mimeType, adaptation.codecs);
}

std::optional<DASHManifest::Representation> MPDParserDelegate::makeRepresentation() const
{
    DASHManifest::Representation r;
    r.mimeType = representation.mimeType ? representation.mimeType : adaptation.mimeType;
    r.codecs = representation.codecs ? representation.codecs : adaptation.codecs;
    r.kind = DASHManifest::classifyRepresentation(adaptationContentType(), r.mimeType, r.codecs);

    std::optional<std::string> url = manifestURL;
    for (const Level* level : {&mpd, &period, &adaptation, &representation}) {
        if (!level->baseURL)
            continue;
        url = url ? resolveUrl(*url, *level->baseURL) : resolveUrl(*level->baseURL, *level->baseURL);
    }
    if (!url || *url == manifestURL)
        return std::nullopt;
    r.url = *url;

    bool decided = false;
    for (const Level* level : {&representation, &adaptation, &period, &mpd}) {
        if (level->segment) {
            const SegmentInfo& info = *level->segment;
            if (info.initializationHasSourceURL)
                r.unplayable = DASHManifest::Unplayable::separateInitializationFile;
            else if (!info.indexRange)
                r.unplayable = DASHManifest::Unplayable::noSegmentIndex;
            else if (info.initialization)
                r.segmentBase = DASHManifest::SegmentBase{*info.initialization, *info.indexRange};
            else if (info.indexRange->first >= 1)
                r.segmentBase = DASHManifest::SegmentBase{{0, info.indexRange->first - 1}, *info.indexRange};
            else
                r.unplayable = DASHManifest::Unplayable::noSegmentIndex;
            decided = true;
        } else if (level->hasTemplate) {
            r.unplayable = DASHManifest::Unplayable::segmentTemplate;
            decided = true;
        } else if (level->hasList) {
            r.unplayable = DASHManifest::Unplayable::segmentList;
            decided = true;
        }
        if (decided)
            break;
    }
    if (!decided)
        r.unplayable = DASHManifest::Unplayable::noSegmentIndex;
    if (mpd.isProtected || period.isProtected || adaptation.isProtected || representation.isProtected) {
        r.unplayable = DASHManifest::Unplayable::encrypted;
        r.segmentBase.reset();
    }

    r.id = attribute(representationAttributes, "id").value_or("");
    if (const auto bandwidth = attribute(representationAttributes, "bandwidth"))
        r.bandwidth = RangeRequests::parseDecimal(*bandwidth).value_or(0);
    r.width = integerAttribute("width");
    r.height = integerAttribute("height");
    r.language = representation.language ? representation.language : adaptation.language;
    r.label = adaptation.label;
    return r;
}

std::optional<double> MPDParserDelegate::parseDuration(const std::string& raw)
{
    const std::string text = trimmed(raw);
    if (text.empty() || text.front() != 'P')
        return std::nullopt;
    double total = 0;
    bool inTime = false;
    bool any = false;
    std::string number;
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '.') {
            number.push_back(c);
            continue;
        }
        if (c == 'T') {
            if (inTime || !number.empty())
                return std::nullopt;
            inTime = true;
            continue;
        }
        double scale = 0;
        if (inTime && c == 'H')
            scale = 3600;
        else if (inTime && c == 'M')
            scale = 60;
        else if (inTime && c == 'S')
            scale = 1;
        else if (!inTime && c == 'D')
            scale = 86400;
        else
            return std::nullopt;
        if (number.empty() || number.find('.') != number.rfind('.') || number == ".")
            return std::nullopt;
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (!end || *end != '\0' || !std::isfinite(value))
            return std::nullopt;
        total += value * scale;
        any = true;
        number.clear();
    }
    if (!number.empty() || !any)
        return std::nullopt;
    return total;
}

std::optional<ByteRange> MPDParserDelegate::parseByteRange(const std::string& raw)
{
    const std::string text = trimmed(raw);
    const size_t dash = text.find('-');
    if (dash == std::string::npos || text.find('-', dash + 1) != std::string::npos)
        return std::nullopt;
    const auto digitsOnly = [](const std::string& part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    };
    const std::string a = text.substr(0, dash);
    const std::string b = text.substr(dash + 1);
    if (!digitsOnly(a) || !digitsOnly(b))
        return std::nullopt;
    const auto first = RangeRequests::parseDecimal(a);
    const auto last = RangeRequests::parseDecimal(b);
    if (!first || !last || *first < 0 || *last < *first)
        return std::nullopt;
    return ByteRange{*first, *last};
}

} // namespace nimbra
