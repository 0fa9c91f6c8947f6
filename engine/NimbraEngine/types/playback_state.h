#pragma once

#include <string>
#include <string_view>

namespace nimbra {

// The engine's published state. Two states are equal when their cases are equal and, for
// `error`, their messages too. Its text is the case name; an error prints as
// error("message").
struct PlaybackState {
    enum class Case { error, idle, loading, playing, paused, seeking, ended };
    Case value = Case::idle;
    std::string message; // error only

    static PlaybackState error(std::string message) { return {Case::error, std::move(message)}; }
    static PlaybackState idle() { return {Case::idle, {}}; }
    static PlaybackState loading() { return {Case::loading, {}}; }
    static PlaybackState playing() { return {Case::playing, {}}; }
    static PlaybackState paused() { return {Case::paused, {}}; }
    static PlaybackState seeking() { return {Case::seeking, {}}; }
    static PlaybackState ended() { return {Case::ended, {}}; }

    bool isError() const { return value == Case::error; }
    std::string description() const;
    bool operator==(const PlaybackState& o) const
    {
        return value == o.value && (value != Case::error || message == o.message);
    }
};

std::string_view toString(PlaybackState::Case value);

// The finer phase the host shows: adds `stalled` (with whether a reconnect is running) and
// `rebuffering`. Equality compares case and payload.
struct PlaybackPhase {
    enum class Case { stalled, error, idle, loading, playing, paused, seeking, rebuffering, ended };
    Case value = Case::idle;
    bool reconnecting = false; // stalled only
    std::string message;       // error only

    static PlaybackPhase stalled(bool reconnecting) { return {Case::stalled, reconnecting, {}}; }
    static PlaybackPhase error(std::string message) { return {Case::error, false, std::move(message)}; }
    static PlaybackPhase of(Case c) { return {c, false, {}}; }

    std::string description() const;
    bool operator==(const PlaybackPhase& o) const
    {
        return value == o.value && (value != Case::stalled || reconnecting == o.reconnecting)
            && (value != Case::error || message == o.message);
    }
};

std::string_view toString(PlaybackPhase::Case value);

} // namespace nimbra
