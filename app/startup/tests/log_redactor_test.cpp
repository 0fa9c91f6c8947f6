#include "app/startup/log_redactor.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {

TEST(LogRedactorTest, SecretsAddressesAndHostsBecomeRedacted)
{
    const std::pair<const char*, const char*> cases[] = {
        {"GET https://media.example:8920/Items?api_key=abc123&x=1", "GET https://[REDACTED]/Items?api_key=[REDACTED]&x=1"},
        {"Failed host lookup: 'media.example'", "Failed host lookup: '[REDACTED]'"},
        {"server: 10.0.0.5 down", "server: [REDACTED] down"},
        {"token=Bearer abc.def", "token=[REDACTED]"},
        {"peer 192.168.1.20 closed", "peer [REDACTED] closed"},
        {"listening on fe80::1", "listening on [REDACTED]"},
        {"ip: none", "ip: none"},
        {"X-Plex-Token=secret&a=b", "X-Plex-Token=[REDACTED]&a=b"},
        {"Authorization: MediaBrowser Client=\"Orvane\", Token=\"t0k\"",
         "Authorization: [REDACTED]\"Orvane\", Token=\"[REDACTED]\""},
        // The password keys of sign-in bodies and query strings.
        {"/Users/AuthenticateByName {\"Username\":\"ann\",\"Pw\":\"hunter2\"}",
         "/Users/AuthenticateByName {\"Username\":\"ann\",\"Pw\":\"[REDACTED]\"}"},
        {"login?rawpw=s3cret&user=x", "login?rawpw=[REDACTED]&user=x"},
        {"password = letmein", "password = [REDACTED]"},
        {"nothing to hide here", "nothing to hide here"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(LogRedactor::redact(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
