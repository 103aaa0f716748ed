/*
 * Opens the library store at start and turns a failure into a choice for the person. openStore
 * tries once, logs and prints the error, then hands it to the ask callback, which by default is
 * the message box of askAboutStore. Only a damaged file together with the choice to set aside
 * leads on to setStoreAside and a second, last try. Each path that ends without a store gives
 * null, on which main returns 1.
 */
#include "StoreRecovery.h"

#include "Sorvel/model/PersistenceManager.h"
#include "Sorvel/model/StoreError.h"
#include "SorvelLog/Log.h"
#include "SorvelLog/UserMessage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace sorvel::app {
namespace {

const auto& recoveryLog()
{
    // Looked up on the first call, not at load, so main has installed the log sinks by then.
    static const auto log = log::logger("App");
    return log;
}

QString text(const char* source) { return QCoreApplication::translate("StoreRecovery", source); }

} // namespace

StoreChoice askAboutStore(const model::StoreError& error, bool canSetAside)
{
    SLOG(recoveryLog(), info, "the store's error is shown in a window", {{"canSetAside", canSetAside ? "true" : "false"}});
    QMessageBox box;
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(QStringLiteral("Sorvel"));
    box.setText(userMessage(error));
    QPushButton* setAside = nullptr;
    if (canSetAside) {
        box.setInformativeText(text("Sorvel can set the file aside and start with a new library database, which it then "
                                    "fills by syncing your library from the server again. The old file is kept beside it."));
        setAside = box.addButton(text("Set Aside and Sync Again"), QMessageBox::AcceptRole);
    } else {
        box.setInformativeText(text("Sorvel cannot start without it. The log has the details."));
    }
    box.addButton(text("Quit"), QMessageBox::RejectRole);
    // Tests start the app offscreen and let it quit by itself: the window closes as Quit.
    if (const int quitAfter = qEnvironmentVariableIntValue("SORVEL_QUIT_AFTER_MS"); quitAfter > 0)
        QTimer::singleShot(quitAfter, &box, &QMessageBox::reject);
    // Runs its own event loop, so it works before main reaches app.exec(), but the QApplication
    // must already exist.
    box.exec();
    // The null check matters: a box closed without a click can have a null clickedButton(), which
    // would equal a null setAside and read as consent.
    return setAside && box.clickedButton() == setAside ? StoreChoice::SetAside : StoreChoice::Quit;
}

std::optional<QString> setStoreAside(const QString& path)
{
    // Taken once, so the files moved together share one stamp even if the second changes midway.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString file = path + QLatin1String(suffix);
        if (!QFileInfo::exists(file))
            continue;
        // The suffix goes last, so "x-wal" becomes "x.damaged-<stamp>-wal" and still pairs with
        // "x.damaged-<stamp>", as SQLite expects.
        const QString target = path + QStringLiteral(".damaged-") + stamp + QLatin1String(suffix);
        // QFile::rename refuses an existing target, so an earlier set-aside file is not
        // overwritten.
        if (!QFile::rename(file, target))
            return std::nullopt;
        if (!*suffix)
            aside = target;
    }
    // Still empty when the store file itself was absent, even if a side file was moved.
    if (aside.isEmpty())
        return std::nullopt;
    return aside;
}

std::unique_ptr<model::PersistenceManager> openStore(const QString& path,
                                                     const std::function<StoreChoice(const model::StoreError&, bool)>& ask)
{
    try {
        return std::make_unique<model::PersistenceManager>(path);
    } catch (const model::StoreError& e) {
        SLOG(recoveryLog(), error, "the store could not be opened", {{"error", e.what()}});
        std::fprintf(stderr, "Error: %s\n", qPrintable(userMessage(e)));
        // A folder that cannot be made, a newer schema, a full disk: a new file would not help.
        const bool damaged = e.reason() == model::StoreError::Reason::Damaged && QFileInfo{path}.isFile();
        const StoreChoice choice = ask(e, damaged);
        // Tests damaged again, so an ask that answers SetAside without being offered it cannot
        // move a file.
        if (!damaged || choice != StoreChoice::SetAside)
            return nullptr;
    }
    const auto aside = setStoreAside(path);
    if (!aside) {
        SLOG(recoveryLog(), error, "the store could not be set aside", {{"path", path.toStdString()}});
        std::fprintf(stderr, "Error: %s\n", qPrintable(text("The damaged library database could not be set aside.")));
        return nullptr;
    }
    SLOG(recoveryLog(), warn, "the damaged store was set aside", {{"path", aside->toStdString()}});
    try {
        return std::make_unique<model::PersistenceManager>(path);
    } catch (const model::StoreError& e) {
        SLOG(recoveryLog(), error, "the new store could not be opened", {{"error", e.what()}});
        std::fprintf(stderr, "Error: %s\n", qPrintable(userMessage(e)));
        return nullptr;
    }
}

} // namespace sorvel::app
