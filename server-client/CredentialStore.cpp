/*
 * Keeps one account per service name in the system keyring, as compact JSON under a single key.
 * Each operation makes a fresh job, awaits its finish and only then reads its error, which becomes
 * a KeychainError unless it merely says that there is no entry. The coroutine owns the job through
 * a unique_ptr, so the job lives on while the coroutine is suspended.
 */
#include "server-client/CredentialStore.h"

#include "server-client/Addresses.h"

#include <QCoreApplication>

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <QJsonDocument>

#include <memory>

namespace sorvel::client {
namespace {

template <class Job>
std::unique_ptr<Job> makeJob(const QString& service)
{
    auto job = std::make_unique<Job>(service);
    // A job deletes itself after finishing by default; here the unique_ptr owns it, and the
    // callers still read its error and data after the wait.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(QString::fromLatin1(CredentialStore::kKey));
    return job;
}

// Starts `job` and waits for it; the wait is set up first so that a quick finish is not missed.
QCoro::Task<> run(QKeychain::Job* job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

} // namespace

KeychainError::KeychainError(int code, const QString& message)
    : std::runtime_error{QStringLiteral("keychain error %1: %2").arg(code).arg(message).toStdString()}
    , m_code{code}
{
}

QString KeychainError::userMessage() const
{
    return QCoreApplication::translate(
        "Client", "The account could not be kept in the system's keyring. Check that a keyring (Secret Service) is "
                  "running and unlocked.");
}

CredentialStore::CredentialStore(QString service) : m_service{std::move(service)} {}

QCoro::Task<std::optional<Credentials>> CredentialStore::load() const
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service);
    co_await run(job.get());
    // A missing entry is the ordinary signed-out state, so it must be told apart before the
    // general error check.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw KeychainError{int(job->error()), job->errorString()};
    co_return Credentials::decode(JsonReader::parse(job->binaryData()));
}

QCoro::Task<> CredentialStore::save(Credentials credentials) const
{
    // Runs before a job exists, so a refused address leaves the earlier entry untouched.
    refuseUserInfo(credentials.serverUrl);
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service);
    job->setBinaryData(QJsonDocument{credentials.toJson()}.toJson(QJsonDocument::Compact));
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw KeychainError{int(job->error()), job->errorString()};
}

QCoro::Task<> CredentialStore::remove() const
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service);
    co_await run(job.get());
    // Accepting a missing entry makes a repeated removal succeed.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw KeychainError{int(job->error()), job->errorString()};
}

} // namespace sorvel::client
