/*
 * Points HOME at a temporary folder for the length of a test and puts the former value back
 * afterwards, with helpers that run the event loop and read or write whole files.
 */
#include "testing/playback/PlaybackFixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorvel::playback::testing {

void PlaybackTest::SetUp()
{
    ASSERT_TRUE(m_home.isValid());
    m_previousHome = qgetenv("HOME");
    // QStandardPaths' test mode puts every folder below $HOME/.qttest.
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

void PlaybackTest::TearDown() { qputenv("HOME", m_previousHome); }

bool waitUntil(const std::function<bool()>& done, int maxMs)
{
    QDeadlineTimer deadline(maxMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with
    // maxMs 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() called outside a running event loop leaves deleteLater() objects
        // pending, so they are deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace sorvel::playback::testing
