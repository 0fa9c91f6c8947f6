#pragma once

#include "dash/dash_manifest.h"
#include "dash/dash_source_error.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nimbra {

// Builds a DASHManifest from the events of an expat parse (namespace processing on, no
// document type, no entities). One per parse.
class MPDParserDelegate {
public:
    using Attributes = std::map<std::string, std::string>;

    struct SegmentInfo {
        std::optional<ByteRange> indexRange;
        std::optional<ByteRange> initialization;
        bool initializationHasSourceURL = false;
    };

    // What one of the MPD, Period, AdaptationSet and Representation levels declared.
    struct Level {
        std::optional<std::string> baseURL;
        std::optional<std::string> mimeType;
        std::optional<std::string> codecs;
        std::optional<std::string> contentType;
        std::optional<std::string> language;
        std::optional<std::string> label;
        std::optional<SegmentInfo> segment;
        bool hasTemplate = false;
        bool hasList = false;
        bool isProtected = false;
    };

    explicit MPDParserDelegate(std::string manifestURL);
    MPDParserDelegate() = delete;

    // Runs the parse over the bytes; throws DASHSourceError.
    DASHManifest run(const std::vector<uint8_t>& bytes);

    // Element handling, with the element's local name and its attributes (local names too).
    // Answers false when the parse must stop (failure is then set).
    bool startElement(const std::string& name, const Attributes& attributes);
    void endElement();
    void characters(std::string_view data);

    // An ISO 8601 duration of days, hours, minutes and seconds, in seconds.
    static std::optional<double> parseDuration(const std::string& text);
    // "first-last", both decimal 64-bit, 0 <= first <= last.
    static std::optional<ByteRange> parseByteRange(const std::string& text);

    std::optional<DASHSourceError> failure;

private:
    Level& innermostLevel();
    void readInitialization(const Attributes& attributes, Level& level);
    std::optional<int64_t> integerAttribute(const std::string& name) const;
    std::optional<std::string> adaptationContentType() const;
    DASHManifest::Kind adaptationKind() const;
    std::optional<DASHManifest::Representation> makeRepresentation() const;

    std::string manifestURL;
    DASHManifest manifest;
    bool sawRoot = false;
    Level mpd;
    Level period;
    Level adaptation;
    Attributes adaptationAttributes;
    std::vector<std::string> adaptationComponents;
    std::vector<DASHManifest::Representation> representations;
    Level representation;
    Attributes representationAttributes;
    bool inRepresentation = false;
    bool inAdaptation = false;
    bool inPeriod = false;
    std::vector<std::string> stack;
    std::string text;
};

} // namespace nimbra
