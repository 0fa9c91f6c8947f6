#include "types/playback_error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <system_error>
#include <typeinfo>

namespace nimbra {

#define NIMBRA_KIND(name) const PlaybackErrorKind PlaybackErrorKind::name{#name};
NIMBRA_KIND(vodSourceFailed)
NIMBRA_KIND(sourceRateLimited)
NIMBRA_KIND(sourceCertificateRejected)
NIMBRA_KIND(liveSourceUnavailable)
NIMBRA_KIND(reloadFailed)
NIMBRA_KIND(audioTrackSwitchFailed)
NIMBRA_KIND(liveReloadNeverReady)
NIMBRA_KIND(sourceRefused)
NIMBRA_KIND(storageExhausted)
NIMBRA_KIND(audioBridgeProducedNoOutput)
NIMBRA_KIND(softwarePipelineFailed)
NIMBRA_KIND(nativeItemFailed)
NIMBRA_KIND(noPlayableTrackWithinBudget)
NIMBRA_KIND(audioSessionFailed)
NIMBRA_KIND(masterPlaylistRejected)
#undef NIMBRA_KIND

namespace {

std::string demangled(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace

ErrorIdentity errorIdentity(const std::exception& error)
{
    if (auto* r = dynamic_cast<const ReportableError*>(&error))
        return {r->errorDomain(), r->errorCode()};
    if (auto* s = dynamic_cast<const std::system_error*>(&error))
        return {s->code().category().name(), s->code().value()};
    return {demangled(typeid(error)), 1};
}

PlaybackErrorInfo::PlaybackErrorInfo(PlaybackErrorKind k, std::string m)
    : kind(std::move(k))
    , message(std::move(m))
{
}

PlaybackErrorInfo::PlaybackErrorInfo(PlaybackErrorKind k, std::string m, const std::exception& error)
    : PlaybackErrorInfo(std::move(k), std::move(m))
{
    const ErrorIdentity id = errorIdentity(error);
    underlyingDomain = id.domain;
    underlyingCode = id.code;
    if (auto* r = dynamic_cast<const ReportableError*>(&error)) {
        hlsDiagnosticReason = r->hlsDiagnosticReason();
        ffmpegErrorCode = r->ffmpegErrorCode();
    }
}

PlaybackErrorInfo::PlaybackErrorInfo(PlaybackErrorKind k, std::string m, const std::exception_ptr& error)
    : PlaybackErrorInfo(std::move(k), std::move(m))
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        *this = PlaybackErrorInfo(std::move(kind), std::move(message), e);
    } catch (...) {
        underlyingDomain = "unknown";
        underlyingCode = 1;
    }
}

} // namespace nimbra
