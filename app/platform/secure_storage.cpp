#include "secure_storage.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

namespace orvane {
namespace {

bool serviceMissing(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::OtherError ||
           error == QKeychain::NotImplemented || error == QKeychain::AccessDeniedByUser ||
           error == QKeychain::AccessDenied;
}

// Deletes the job once the coroutine is done with its results.
struct JobGuard {
    QKeychain::Job* job;
    ~JobGuard() { job->deleteLater(); }
};

} // namespace

SecureStorage::SecureStorage(QString service, QObject* parent) : QObject(parent), service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> SecureStorage::read(QString key)
{
    if (!available_) {
        auto it = memoryOnly_.constFind(key);
        co_return it == memoryOnly_.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
    auto* job = new QKeychain::ReadPasswordJob(service_);
    job->setAutoDelete(false);
    const JobGuard guard{job};
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    const auto error = job->error();
    if (error == QKeychain::NoError)
        co_return job->textData();
    if (error != QKeychain::EntryNotFound && serviceMissing(error))
        available_ = false;
    auto it = memoryOnly_.constFind(key);
    co_return it == memoryOnly_.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<bool> SecureStorage::write(QString key, QString value)
{
    if (available_) {
        auto* job = new QKeychain::WritePasswordJob(service_);
        job->setAutoDelete(false);
        const JobGuard guard{job};
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(value);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::NoError) {
            memoryOnly_.remove(key);
            co_return true;
        }
        available_ = false;
    }
    memoryOnly_.insert(key, value);
    co_return false;
}

QCoro::Task<void> SecureStorage::remove(QString key)
{
    memoryOnly_.remove(key);
    if (!available_)
        co_return;
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setAutoDelete(false);
    const JobGuard guard{job};
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound &&
        serviceMissing(job->error()))
        available_ = false;
}

} // namespace orvane
