#pragma once
// What the screenshot tool and the UI benchmark share: a private home folder for the app's files, the
// test server started beside it, waiting on a signal until a state holds, and finding a named item.

#include <QObject>
#include <QProcess>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace sorvel::app::tools {

/// Points the XDG folders at a new temporary folder (before the app touches any of them).
class PrivateHome {
public:
    PrivateHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

/// sorvel-test-server with `arguments`, stopped when this goes.
class TestServer {
public:
    explicit TestServer(const QStringList& arguments);
    ~TestServer();
    QUrl url() const { return m_url; }
    /// POSTs `body` to a control path of the server ("/__control/fault"); false when it did not answer 2xx.
    bool control(const QString& path, const QByteArray& body);

private:
    QProcess m_process;
    QUrl m_url;
};

/// Waits on `sender`'s `signal` until `done` holds; false when the signal stops coming for a minute.
template <class Done>
bool waitUntil(QObject* sender, const char* signal, Done done)
{
    while (!done()) {
        QSignalSpy spy{sender, signal};
        if (!spy.wait(60000))
            return done();
    }
    return true;
}

/// Whether a search goes into hidden items' subtrees.
enum class HiddenItems { Searched, Skipped };

/// The item named `name` in the tree under `item` (itself included), depth first; none when absent.
inline QQuickItem* findItem(QQuickItem* item, QLatin1String name, HiddenItems hidden = HiddenItems::Searched)
{
    if (!item || (hidden == HiddenItems::Skipped && !item->isVisible()))
        return nullptr;
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (auto* found = findItem(child, name, hidden))
            return found;
    return nullptr;
}

/// The visible item named `name` at or under `item`, depth first; hidden subtrees are left out.
inline QQuickItem* findVisibleItem(QQuickItem* item, QLatin1String name) { return findItem(item, name, HiddenItems::Skipped); }

} // namespace sorvel::app::tools
