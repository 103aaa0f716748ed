#pragma once
// The desktop search helper's bus object: GNOME Shell's org.gnome.Shell.SearchProvider2 and KRunner's
// org.kde.krunner1, both answered from the store's search index alone over a read-only connection.
// Opening a result asks the running Sorvel to show it (starting Sorvel when none runs). Main thread.

#include "Sorvel/model/SearchIndex.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace sorvel::integration {

/// One KRunner match: id, text, icon name, type, relevance, properties.
struct RemoteMatch {
    QString id;
    QString text;
    QString iconName;
    int type = 0;
    double relevance = 0;
    QVariantMap properties;
};
using RemoteMatches = QList<RemoteMatch>;

/// One KRunner action: id, text, icon name.
struct RemoteAction {
    QString id;
    QString text;
    QString iconName;
};
using RemoteActions = QList<RemoteAction>;

QDBusArgument& operator<<(QDBusArgument& argument, const RemoteMatch& match);
const QDBusArgument& operator>>(const QDBusArgument& argument, RemoteMatch& match);
QDBusArgument& operator<<(QDBusArgument& argument, const RemoteAction& action);
const QDBusArgument& operator>>(const QDBusArgument& argument, RemoteAction& action);

class SearchProvider : public QObject {
    Q_OBJECT
public:
    static QString busName() { return QStringLiteral("dev.vanto.Sorvel.SearchProvider"); }
    static QString objectPath() { return QStringLiteral("/dev/vanto/Sorvel/SearchProvider"); }

    struct Options {
        QString storePath;       // opened read-only
        QString imagesDirectory; // the image cache's folder; empty: every icon is the app's
        QString appBusName;      // the running Sorvel's
        QString appObjectPath;
        QString appExecutable; // started with "open <identifier>" when Sorvel does not run
        int idleMs = 5 * 60 * 1000;
    };

    explicit SearchProvider(Options options, QObject* parent = nullptr);
    ~SearchProvider() override;

    /// The uids of the matching items (at most 50).
    QStringList resultsFor(const QStringList& terms);
    /// GNOME's metas: id, name, description, gicon.
    QList<QVariantMap> metasFor(const QStringList& uids);
    RemoteMatches matchesFor(const QString& query);
    /// Shows the item in Sorvel.
    void open(const QString& uid);
    /// Shows Sorvel's window (starting Sorvel when none runs).
    void launchSearch(const QStringList& terms);

    /// A call came: the idle time starts again.
    void touch();

signals:
    /// Nothing came for the idle time: the helper ends.
    void idle();

private:
    /// The icon for an item: the image cache's file of its artwork, else the app's icon name.
    QString iconFor(const std::optional<QString>& itemId, const std::optional<QString>& tag) const;
    Options m_options;
    std::unique_ptr<model::search_index::Reader> m_index;
    QTimer m_idle;
};

class GnomeSearchAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Shell.SearchProvider2")
public:
    explicit GnomeSearchAdaptor(SearchProvider* provider);

public slots:
    QStringList GetInitialResultSet(const QStringList& terms);
    QStringList GetSubsearchResultSet(const QStringList& previousResults, const QStringList& terms);
    QList<QVariantMap> GetResultMetas(const QStringList& identifiers);
    void ActivateResult(const QString& identifier, const QStringList& terms, uint timestamp);
    void LaunchSearch(const QStringList& terms, uint timestamp);

private:
    SearchProvider* m_provider;
};

class KRunnerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.krunner1")
public:
    explicit KRunnerAdaptor(SearchProvider* provider);

public slots:
    QList<sorvel::integration::RemoteAction> Actions();
    QList<sorvel::integration::RemoteMatch> Match(const QString& query);
    void Run(const QString& matchId, const QString& actionId);

private:
    SearchProvider* m_provider;
};

} // namespace sorvel::integration

Q_DECLARE_METATYPE(sorvel::integration::RemoteMatch)
Q_DECLARE_METATYPE(sorvel::integration::RemoteAction)
