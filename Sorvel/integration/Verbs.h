#pragma once
// The `sorvel` verbs: `sorvel shuffle-all` and its siblings ask the running instance, over its intents
// interface on the session bus, to play something, to find entities or to tell what plays. A verb runs
// on a core application and the bus only: it never opens the store, the log or a display, and never
// raises the running window. With no instance running it starts one and waits: the instance answers
// once it has restored its session.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace sorvel::integration {

struct VerbCall {
    QString verb;   // as typed: "play-album"
    QString method; // on the intents interface: "PlayAlbum"
    QVariantList arguments;
    bool json = false; // current-track --json
    /// play-* --search TEXT: the kind and the text to find the one entity by, before `method` runs
    /// with its id (and the shuffle flag, the last argument).
    QString searchKind;
    QString searchText;
};

/// True when `arguments` (argv, the program first) starts with a verb.
bool startsWithVerb(const QStringList& arguments);
/// Reads the verb and its options; an error text for bad input.
std::optional<QString> parseVerb(const QStringList& arguments, VerbCall& call);
/// The verbs' part of `sorvel --help`.
QString verbUsageText();

/// Runs the verb that `argv` starts with against the instance that owns `busName`; gives the exit
/// status: 0 done, 1 failed (the reason on standard error), 2 when a --search matched several
/// entities (listed on standard output). Call only when startsWithVerb().
int runVerb(int& argc, char** argv, const QString& busName, const QString& objectPath);

} // namespace sorvel::integration
