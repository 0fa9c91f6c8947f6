#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace nimbra {

// Why a DASH presentation could not be opened. Its what() is the text shown to the user.
class DASHSourceError : public std::runtime_error {
public:
    enum class Case {
        malformedManifest,
        manifestTooLarge,
        periodCount,
        noPlayableRepresentation,
        malformedIndex,
        malformedInitialization,
        tooManySubsegments,
        representationUnreachable,
        notAManifest,
        liveManifest,
        cancelled
    };

    static constexpr int64_t kManifestByteBound = 8388608;

    static DASHSourceError malformedManifest(std::string text) { return {Case::malformedManifest, std::move(text), 0}; }
    static DASHSourceError manifestTooLarge(int64_t bound) { return {Case::manifestTooLarge, {}, bound}; }
    static DASHSourceError periodCount(int64_t count) { return {Case::periodCount, {}, count}; }
    static DASHSourceError noPlayableRepresentation(std::string text)
    {
        return {Case::noPlayableRepresentation, std::move(text), 0};
    }
    static DASHSourceError malformedIndex(std::string text) { return {Case::malformedIndex, std::move(text), 0}; }
    static DASHSourceError malformedInitialization(std::string text)
    {
        return {Case::malformedInitialization, std::move(text), 0};
    }
    static DASHSourceError tooManySubsegments(int64_t count) { return {Case::tooManySubsegments, {}, count}; }
    static DASHSourceError representationUnreachable(std::string text)
    {
        return {Case::representationUnreachable, std::move(text), 0};
    }
    static DASHSourceError notAManifest() { return {Case::notAManifest, {}, 0}; }
    static DASHSourceError liveManifest() { return {Case::liveManifest, {}, 0}; }
    static DASHSourceError cancelled() { return {Case::cancelled, {}, 0}; }

    Case errorCase() const { return _case; }
    // The text payload (empty for the cases that carry a number or nothing).
    const std::string& text() const { return _text; }
    // The number payload (0 for the cases that carry text or nothing).
    int64_t number() const { return _number; }

    bool operator==(const DASHSourceError& other) const
    {
        return _case == other._case && _text == other._text && _number == other._number;
    }

    static std::string describe(Case errorCase, const std::string& text, int64_t number);

private:
    DASHSourceError(Case errorCase, std::string text, int64_t number);

    Case _case;
    std::string _text;
    int64_t _number;
};

} // namespace nimbra
