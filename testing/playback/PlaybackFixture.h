#pragma once
// A test with a private home folder: the app's data folders (downloads, images, lyrics) and its store
// live in a temporary directory of their own, so tests running side by side never share files.

#include "testing/AwaitTask.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace sorvel::playback::testing {

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString home() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
    QByteArray m_previousHome;
};

/// Runs the event loop until `done` holds or `maxMs` passed; true when it holds. The bound only keeps a
/// broken test from hanging; no result depends on how long it took.
bool waitUntil(const std::function<bool()>& done, int maxMs = 20'000);

/// The task's result, or none when it throws.
template <class T>
std::optional<T> waitOrNothing(QCoro::Task<T> task)
{
    try {
        return sorvel::testing::awaitTask(std::move(task));
    } catch (...) {
        return std::nullopt;
    }
}

/// Reads the whole file, or an empty array.
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace sorvel::playback::testing
