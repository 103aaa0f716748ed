/*
 * Loads and removes an account that is spread over three keychain items. Each access makes a job,
 * starts it and suspends the coroutine until the job has finished; loading then succeeds only if
 * all three values are there.
 */
#include "Sorvel/session/LegacyCredentialItems.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

#include <QUrl>

#include <array>
#include <memory>

namespace sorvel::session {
namespace {

const std::array<QString, 3> kKeys{QStringLiteral("serverUrl"), QStringLiteral("userId"), QStringLiteral("accessToken")};

template <class Job>
std::unique_ptr<Job> makeJob(const QString& service, const QString& key)
{
    auto job = std::make_unique<Job>(service);
    // The unique_ptr owns the job. With auto-deletion the job would also delete itself after
    // finishing, while the callers still read its error and text.
    job->setAutoDelete(false);
    // Without a usable keychain the job fails instead of falling back to unencrypted storage.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<> run(QKeychain::Job* job)
{
    auto finished = qCoro(job, &QKeychain::Job::finished); // armed before start: a quick finish is not missed
    job->start();
    co_await std::move(finished);
}

} // namespace

// The key is taken by value so that the coroutine keeps its own copy while it is suspended.
QCoro::Task<std::optional<QString>> LegacyCredentialItems::read(QString key) const
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<std::optional<client::Credentials>> LegacyCredentialItems::load() const
{
    auto serverUrl = co_await read(kKeys[0]);
    auto userId = co_await read(kKeys[1]);
    auto accessToken = co_await read(kKeys[2]);
    if (!serverUrl || !userId || !accessToken)
        co_return std::nullopt;
    const QUrl url{*serverUrl, QUrl::StrictMode};
    // A bare name such as "music" parses as a valid relative URL with only a path, so scheme and
    // host are checked separately.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        co_return std::nullopt;
    co_return client::Credentials{*accessToken, url, *userId};
}

QCoro::Task<bool> LegacyCredentialItems::remove() const
{
    bool removedAll = true;
    for (const QString& key : kKeys) {
        auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
        co_await run(job.get());
        // A failure is remembered but does not end the loop, so the remaining items are still
        // removed.
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            removedAll = false;
    }
    co_return removedAll;
}

} // namespace sorvel::session
