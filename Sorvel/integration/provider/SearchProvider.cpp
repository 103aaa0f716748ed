/*
 * Answers search calls from two desktop shells over the session bus and passes the chosen result
 * on to the app. The two adaptors at the end only translate bus calls into SearchProvider methods,
 * so both desktops share one index reader and one idle timer. A search runs in two steps:
 * resultsFor() turns terms into uids, then metasFor() or matchesFor() turns uids into rows to
 * show. The uid comes back unchanged when a row is picked and goes through open() to the app.
 * Incoming calls restart the idle timer, whose end is signalled by idle().
 */
#include "SearchProvider.h"

#include "Sorvel/model/SearchIndex.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

namespace sorvel::integration {
namespace {

// A theme icon name with no leading slash, which is how matchesFor() tells it from the path of an
// artwork file.
const QString kAppIcon = QStringLiteral("dev.vanto.Sorvel");

QString descriptionOf(const model::search_index::Item& item)
{
    // Both names are optional; a missing one counts as empty text and the dash stays.
    if (item.kind == QLatin1String("track"))
        return item.artist.value_or(QString{}) + QStringLiteral(" \u2014 ") + item.album.value_or(QString{});
    // An album without an artist falls through to its stored description, like the other kinds.
    if (item.kind == QLatin1String("album") && item.artist)
        return QStringLiteral("Album \u00b7 ") + *item.artist;
    return item.description.value_or(QString{});
}

} // namespace

// The order of the fields fixes the D-Bus signature, (sssida{sv}), which KRunner expects. Moving a
// field or changing its type changes the wire format.
QDBusArgument& operator<<(QDBusArgument& argument, const RemoteMatch& match)
{
    argument.beginStructure();
    argument << match.id << match.text << match.iconName << match.type << match.relevance << match.properties;
    argument.endStructure();
    return argument;
}

// Must read in the order operator<< writes. The helper only sends matches, but
// qDBusRegisterMetaType() needs both directions.
const QDBusArgument& operator>>(const QDBusArgument& argument, RemoteMatch& match)
{
    argument.beginStructure();
    argument >> match.id >> match.text >> match.iconName >> match.type >> match.relevance >> match.properties;
    argument.endStructure();
    return argument;
}

// Signature (sss), under the same ordering rule as RemoteMatch.
QDBusArgument& operator<<(QDBusArgument& argument, const RemoteAction& action)
{
    argument.beginStructure();
    argument << action.id << action.text << action.iconName;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, RemoteAction& action)
{
    argument.beginStructure();
    argument >> action.id >> action.text >> action.iconName;
    argument.endStructure();
    return argument;
}

// The reader takes its path from m_options because `options` has been moved from by then. This
// relies on m_options being declared before m_index.
SearchProvider::SearchProvider(Options options, QObject* parent)
    : QObject{parent}
    , m_options{std::move(options)}
    , m_index{std::make_unique<model::search_index::Reader>(m_options.storePath)}
{
    // QtDBus can marshal only the types registered with it, so this happens here, before an
    // adaptor can be attached to the provider.
    qDBusRegisterMetaType<QList<QVariantMap>>();
    qDBusRegisterMetaType<RemoteMatch>();
    qDBusRegisterMetaType<RemoteMatches>();
    qDBusRegisterMetaType<RemoteAction>();
    qDBusRegisterMetaType<RemoteActions>();
    m_idle.setSingleShot(true);
    m_idle.setInterval(m_options.idleMs);
    connect(&m_idle, &QTimer::timeout, this, &SearchProvider::idle);
    // Started at once, so a helper that receives no call at all also reaches idle().
    m_idle.start();
}

SearchProvider::~SearchProvider() = default;

// Starting a running timer again resets it to the full interval.
void SearchProvider::touch() { m_idle.start(); }

QStringList SearchProvider::resultsFor(const QStringList& terms)
{
    touch();
    // Tried on each call, so a store that could not be opened for one search does not rule out the
    // next.
    if (!m_index->open())
        return {};
    try {
        return m_index->query(terms);
    } catch (const std::exception& e) {
        // A store of an older schema has no index yet, or the app is rebuilding it: nothing to show.
        std::fprintf(stderr, "sorvel-search-provider: the search failed: %s\n", e.what());
        return {};
    }
}

QString SearchProvider::iconFor(const std::optional<QString>& itemId, const std::optional<QString>& tag) const
{
    // The id becomes part of a file path below, so one that isIndexableId() rejects never gets
    // that far. The tag only tells that artwork exists; it is not part of the path.
    if (!itemId || !tag || m_options.imagesDirectory.isEmpty() || !model::search_index::isIndexableId(*itemId))
        return kAppIcon;
    // The cache keeps one folder per server host; the index names no host, so each is looked in.
    const QDir root{m_options.imagesDirectory};
    // For item A1 this tries <host>/Primary/A1 under each host folder, and the first existing file
    // wins.
    for (const QString& host : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QString path = root.filePath(host + QStringLiteral("/Primary/") + *itemId);
        if (QFileInfo{path}.isFile())
            return path;
    }
    return kAppIcon;
}

QList<QVariantMap> SearchProvider::metasFor(const QStringList& uids)
{
    touch();
    QList<QVariantMap> metas;
    // A longer list is refused whole, not cut: 1000 uids are read, 1001 give no metas.
    if (!m_index->open() || uids.size() > 1000)
        return metas;
    try {
        for (const auto& item : m_index->items(uids)) {
            metas.push_back({{QStringLiteral("id"), item.uid},
                             {QStringLiteral("name"), item.title},
                             {QStringLiteral("description"), descriptionOf(item)},
                             {QStringLiteral("gicon"), iconFor(item.imageItemId, item.imageTag)}});
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorvel-search-provider: reading results failed: %s\n", e.what());
    }
    // After an exception this still returns the rows built before it.
    return metas;
}

RemoteMatches SearchProvider::matchesFor(const QString& query)
{
    touch();
    // Repeated spaces give no empty terms: "beat  it" becomes "beat" and "it".
    const QStringList terms = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList uids = resultsFor(terms);
    RemoteMatches matches;
    if (uids.isEmpty() || !m_index->open())
        return matches;
    try {
        const auto found = m_index->items(uids);
        for (qsizetype i = 0; i < qsizetype(found.size()); ++i) {
            const auto& item = found[std::size_t(i)];
            RemoteMatch match;
            match.id = item.uid;
            match.text = item.title;
            match.iconName = iconFor(item.imageItemId, item.imageTag);
            // Compares the whole query, not the terms: "beat it" scores 100 for the title "Beat
            // It", while "beat" scores 30.
            match.type = item.title.compare(query, Qt::CaseInsensitive) == 0 ? 100 : 30; // exact, else possible
            // Keeps the order of items() as a falling score. Four rows get 1.0, 0.8, 0.6 and 0.4;
            // the added 1 in the divisor keeps the last one above zero.
            match.relevance = 1.0 - double(i) / double(found.size() + 1);
            match.properties = {{QStringLiteral("subtext"), descriptionOf(item)}};
            if (match.iconName.startsWith(QLatin1Char('/')))
                match.properties.insert(QStringLiteral("icon-path"), match.iconName);
            matches.push_back(match);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorvel-search-provider: reading results failed: %s\n", e.what());
    }
    return matches;
}

void SearchProvider::open(const QString& uid)
{
    touch();
    auto message = QDBusMessage::createMethodCall(m_options.appBusName, m_options.appObjectPath,
                                                  QStringLiteral("dev.vanto.Sorvel.Intents1"), QStringLiteral("Open"));
    message.setArguments({uid});
    // Without this the bus could start the app itself, and the error that leads to the start below
    // would not come.
    message.setAutoStartService(false);
    // Two minutes instead of Qt's default timeout, as the app may answer late. The call is
    // asynchronous, so searches are still served meanwhile, and the default idle time of five
    // minutes outlasts the wait.
    auto* watcher = new QDBusPendingCallWatcher{QDBusConnection::sessionBus().asyncCall(message, 120000), this};
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, uid] {
        // Deferred, because the watcher is still emitting this signal and its reply is read next.
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        const QString error = reply.errorName();
        if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            // No Sorvel runs: the command starts it and opens the result once the session is back.
            if (!QProcess::startDetached(m_options.appExecutable, {QStringLiteral("open"), uid}))
                std::fprintf(stderr, "sorvel-search-provider: %s could not be started\n", qPrintable(m_options.appExecutable));
            return;
        }
        if (reply.type() == QDBusMessage::ErrorMessage) {
            std::fprintf(stderr, "sorvel-search-provider: opening %s failed: %s\n", qPrintable(uid), qPrintable(reply.errorMessage()));
            return;
        }
        // The person picked the result: the window comes forward with the page.
        auto raise = QDBusMessage::createMethodCall(m_options.appBusName, m_options.appObjectPath, QStringLiteral("dev.vanto.Sorvel"),
                                                    QStringLiteral("Raise"));
        raise.setAutoStartService(false);
        // Sent only after Open succeeded, and without waiting for an answer.
        QDBusConnection::sessionBus().call(raise, QDBus::NoBlock);
    });
}

void SearchProvider::launchSearch(const QStringList& terms)
{
    touch();
    // The window comes forward with the terms in its search field; a signed-out window only comes forward.
    auto message = QDBusMessage::createMethodCall(m_options.appBusName, m_options.appObjectPath,
                                                  QStringLiteral("dev.vanto.Sorvel.Intents1"), QStringLiteral("ShowSearch"));
    // Cuts the joined text to 200 UTF-16 units.
    message << terms.join(u' ').left(200);
    message.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher{QDBusConnection::sessionBus().asyncCall(message), this};
    // Unlike in open(), an error other than a missing app still brings the window forward.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QString error = watcher->reply().errorName();
        if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            QProcess::startDetached(m_options.appExecutable, {});
        } else if (!error.isEmpty()) {
            // Signed out, say: the window still comes forward.
            auto raise = QDBusMessage::createMethodCall(m_options.appBusName, m_options.appObjectPath,
                                                        QStringLiteral("dev.vanto.Sorvel"), QStringLiteral("Raise"));
            raise.setAutoStartService(false);
            QDBusConnection::sessionBus().call(raise, QDBus::NoBlock);
        }
    });
}

// The provider is the adaptor's parent: it deletes the adaptor, and QtDBus finds the adaptor among
// its children when the object is registered with ExportAdaptors.
GnomeSearchAdaptor::GnomeSearchAdaptor(SearchProvider* provider) : QDBusAbstractAdaptor{provider}, m_provider{provider} {}

QStringList GnomeSearchAdaptor::GetInitialResultSet(const QStringList& terms) { return m_provider->resultsFor(terms); }

// The previous results go unused, but the parameter stays because the slot's signature is the
// D-Bus method's.
QStringList GnomeSearchAdaptor::GetSubsearchResultSet(const QStringList&, const QStringList& terms)
{
    // The index answers a narrower search as fast as it filters the previous results.
    return m_provider->resultsFor(terms);
}

QList<QVariantMap> GnomeSearchAdaptor::GetResultMetas(const QStringList& identifiers) { return m_provider->metasFor(identifiers); }

void GnomeSearchAdaptor::ActivateResult(const QString& identifier, const QStringList&, uint) { m_provider->open(identifier); }

void GnomeSearchAdaptor::LaunchSearch(const QStringList& terms, uint) { m_provider->launchSearch(terms); }

KRunnerAdaptor::KRunnerAdaptor(SearchProvider* provider) : QDBusAbstractAdaptor{provider}, m_provider{provider} {}

// No extra actions are offered, yet the call still counts as activity and restarts the idle time.
RemoteActions KRunnerAdaptor::Actions()
{
    m_provider->touch();
    return {};
}

RemoteMatches KRunnerAdaptor::Match(const QString& query) { return m_provider->matchesFor(query); }

// The match id is the uid that matchesFor() put there. The action id can be ignored since
// Actions() lists none.
void KRunnerAdaptor::Run(const QString& matchId, const QString&) { m_provider->open(matchId); }

} // namespace sorvel::integration
