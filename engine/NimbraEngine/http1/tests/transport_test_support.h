#pragma once

#include "http1/persistent_http1_transport.h"

#include <fake_http/fake_http_server.h>
#include <nimbra/testing/engine_log_capture.h>

#include <string>
#include <vector>

namespace nimbra::testing {

// Engine log lines (info and verbose) for the lifetime of the object.
using LogCapture = EngineLogCapture;

// Reads a body to its end.
inline std::string readAll(PersistentHTTP1Transport::Body& body, const CancellationToken& token = {})
{
    std::string text;
    while (auto piece = body.read(token))
        text.append(piece->begin(), piece->end());
    return text;
}

} // namespace nimbra::testing
