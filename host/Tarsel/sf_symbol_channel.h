#pragma once
// The channel "orvane/sf_symbols": "render" draws a named symbol in a colour and answers
// its PNG bytes (or an empty success when it cannot be drawn). It keeps no state.
#include <toolkit/method_channel.h>

namespace zerivu {

inline constexpr const char* kSfSymbolChannelName = "orvane/sf_symbols";

// Answers one call of the channel.
orvane::MethodResult handleSfSymbolCall(const orvane::MethodCall& call);

// Creates the channel on `messenger` with its handler installed.
orvane::MethodChannel* createSfSymbolChannel(orvane::BinaryMessenger& messenger, QObject* parent);

} // namespace zerivu
