#pragma once
// What the window's controllers need from the app besides the application state: the library search
// index to rebuild, where the crash reporter's scope tags go, and the running version. Made once by the
// composition root and handed to the window as a property.

#include "Sorvel/model/Version.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "Sorvel/session/AppState.h"

namespace sorvel::shell {

/// Rebuilds the desktop search index of the library. Nothing until the desktop search provider exists.
class LibraryIndexer {
public:
    virtual ~LibraryIndexer() = default;
    virtual void reindex() {}
};

class ShellContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    Q_PROPERTY(sorvel::session::AppState* appState READ appState CONSTANT)
public:
    using TagSink = std::function<void(const QString& key, const QString& value)>;

    ShellContext(session::AppState& appState, LibraryIndexer& indexer, TagSink tags = {},
                 model::Version version = model::Version::current(), QObject* parent = nullptr)
        : QObject{parent}
        , m_appState{appState}
        , m_indexer{indexer}
        , m_tags{std::move(tags)}
        , m_version{version}
    {
    }

    session::AppState* appState() const { return &m_appState; }
    LibraryIndexer& indexer() const { return m_indexer; }
    void setTag(const QString& key, const QString& value) const
    {
        if (m_tags)
            m_tags(key, value);
    }
    void setTagSink(TagSink tags) { m_tags = std::move(tags); }
    model::Version version() const { return m_version; }

signals:
    /// The main view (behind the first-sync gate) was made.
    void mainViewAppeared();

private:
    session::AppState& m_appState;
    LibraryIndexer& m_indexer;
    TagSink m_tags;
    model::Version m_version;
};

} // namespace sorvel::shell
