/*
 * Translates lines of text by running the local Apertium program as a child process. Both
 * languages are first mapped to Apertium's codes, then the executable and an installed mode file
 * for the pair are looked up. A status request ends there, while a translation goes on to run the
 * program on a pool thread and awaits the outcome. Failures of the run travel back as text and
 * become exceptions only in the coroutine. Nothing found on disk is remembered, so pairs installed
 * later are seen by the next call.
 */
#include "Sorvel/nowplaying/ApertiumTranslator.h"

#include "SorvelLog/Handoff.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>

namespace sorvel::nowplaying {
namespace {

// Carries either lines or an error across the thread boundary; a failed run leaves `lines` empty.
struct RunResult {
    std::vector<QString> lines;
    QString error; // empty: success
};

RunResult runApertium(const QString& executable, const QString& mode, const std::vector<QString>& lines, int limitMs)
{
    // One line in, one line out: a line's own breaks would shift every answer after it.
    QByteArray input;
    for (const QString& line : lines) {
        QString flat = line;
        // "a\r\nb" becomes "a", two spaces and "b": still one line, and so one answer.
        flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        input += flat.toUtf8();
        input += '\n';
    }
    QProcess process;
    // Apertium's stages need a locale that is installed: under one that is not, a stage ends and the run
    // still exits 0 with no output. The text is UTF-8 whatever the user's locale, and C.UTF-8 is always there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setProgram(executable);
    // Without -u, Apertium puts an asterisk before each word it does not know, and the marks would
    // end up in the translation.
    process.setArguments({QStringLiteral("-u"), QStringLiteral("-f"), QStringLiteral("txt"), mode});
    process.start();
    if (!process.waitForStarted(limitMs))
        return {{}, QStringLiteral("apertium could not be started (%1)").arg(process.errorString())};
    process.write(input);
    // The end of input tells Apertium that no more lines follow. With the channel open it would go
    // on waiting, and the run would end at the time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        // kill() only asks for the end. This wait lets the process be gone before the QProcess is
        // destroyed.
        process.waitForFinished(-1);
        return {{}, QStringLiteral("apertium ran longer than %1 ms").arg(limitMs)};
    }
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString reason = QString::fromUtf8(process.readAllStandardError()).section(QLatin1Char('\n'), 0, 0).left(200);
        return {{}, QStringLiteral("apertium ended with status %1: %2").arg(process.exitCode()).arg(reason)};
    }
    QStringList output = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The line break at the end of the output leaves one empty piece: "a\nb\n" splits into "a",
    // "b" and "". Only that one is removed, so an empty answer to the last line stays.
    if (!output.isEmpty() && output.back().isEmpty())
        output.removeLast();
    // A run that answers nothing for lines with text has failed, whatever its status says.
    const bool anyText = std::any_of(lines.begin(), lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
    // all_of is true for an empty list, so a run without any output is caught here too. Input made
    // only of blank lines may have blank answers.
    if (anyText && std::all_of(output.cbegin(), output.cend(), [](const QString& line) { return line.trimmed().isEmpty(); })) {
        const QString reason = QString::fromUtf8(process.readAllStandardError()).section(QLatin1Char('\n'), 0, 0).left(200);
        return {{}, QStringLiteral("apertium gave no translation: %1").arg(reason.isEmpty() ? QStringLiteral("no output") : reason)};
    }
    RunResult result;
    // Answers belong to lines by position. Output beyond the number of lines sent is dropped:
    // three lines in and four out keep three.
    for (qsizetype i = 0; i < output.size() && std::size_t(i) < lines.size(); ++i)
        result.lines.push_back(output.at(i));
    return result;
}

} // namespace

ApertiumTranslator::ApertiumTranslator(Options options) : m_options(std::move(options)) {}

std::optional<QString> ApertiumTranslator::apertiumCode(const QString& iso639_1)
{
    // Several codes may share one Apertium code: "hr", "bs" and "sr" are all "hbs". mode() then
    // sees source and target as equal and finds no pair between them.
    static const QHash<QString, QString> codes{
        {"af", "afr"}, {"an", "arg"}, {"ar", "ara"}, {"be", "bel"}, {"bg", "bul"}, {"br", "bre"}, {"ca", "cat"}, {"cs", "ces"},
        {"cy", "cym"}, {"da", "dan"}, {"de", "deu"}, {"el", "ell"}, {"en", "eng"}, {"eo", "epo"}, {"es", "spa"}, {"et", "est"},
        {"eu", "eus"}, {"fi", "fin"}, {"fr", "fra"}, {"ga", "gle"}, {"gl", "glg"}, {"he", "heb"}, {"hi", "hin"}, {"hr", "hbs"},
        {"bs", "hbs"}, {"sr", "hbs"}, {"id", "ind"}, {"is", "isl"}, {"it", "ita"}, {"kk", "kaz"}, {"lt", "lit"}, {"lv", "lav"},
        {"mk", "mkd"}, {"ms", "msa"}, {"mt", "mlt"}, {"nb", "nob"}, {"no", "nob"}, {"nn", "nno"}, {"nl", "nld"}, {"oc", "oci"},
        {"pl", "pol"}, {"pt", "por"}, {"ro", "ron"}, {"ru", "rus"}, {"sc", "srd"}, {"sk", "slk"}, {"sl", "slv"}, {"sv", "swe"},
        {"tr", "tur"}, {"tt", "tat"}, {"uk", "ukr"}, {"ur", "urd"}, {"uz", "uzb"}};
    // Case does not matter, but the code must be bare: "ES" is found, "es-ES" is not.
    const auto found = codes.constFind(iso639_1.toLower());
    if (found == codes.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QString> ApertiumTranslator::executablePath() const
{
    const QString& name = m_options.executable;
    // A name with a slash is taken as a path and PATH is not searched; a relative one is resolved
    // against the current directory.
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
        return std::nullopt;
    }
    const QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

std::optional<QString> ApertiumTranslator::mode(const QString& from, const QString& to) const
{
    const auto source = apertiumCode(from), target = apertiumCode(to);
    if (!source || !target || *source == *target)
        return std::nullopt;
    const auto executable = executablePath();
    if (!executable)
        return std::nullopt;
    QString folder;
    if (m_options.modesDirectory) {
        folder = *m_options.modesDirectory;
    } else {
        // <prefix>/bin/apertium → <prefix>/share/apertium/modes
        QDir prefix = QFileInfo(QFileInfo(*executable).canonicalFilePath()).dir();
        // Links were resolved first, so a link in another folder that points to /usr/bin/apertium
        // still leads to /usr.
        prefix.cdUp();
        folder = prefix.filePath(QStringLiteral("share/apertium/modes"));
    }
    const QString name = *source + QLatin1Char('-') + *target;
    // Modes have a direction: "spa-eng.mode" says nothing about English into Spanish.
    if (!QFileInfo(QDir(folder).filePath(name + QStringLiteral(".mode"))).isFile())
        return std::nullopt;
    return name;
}

Translator::Status ApertiumTranslator::status(const QString& from, const QString& to) const
{
    return mode(from, to) ? Status::Supported : Status::Unsupported;
}

QCoro::Task<std::vector<QString>> ApertiumTranslator::translate(QString from, QString to, std::vector<QString> lines)
{
    const auto chosen = mode(from, to);
    const auto executable = executablePath();
    if (!chosen || !executable)
        throw TranslationError("no installed Apertium pair translates " + from.toStdString() + " into " + to.toStdString());
    // The limit, like the program, pair and lines, is copied for the pool thread. Neither the run
    // nor the code after the wait touches the translator's members.
    const int limit = m_options.timeLimitMs;
    // The run blocks its thread for up to the limit, so it gets one of the pool's, never the GUI thread.
    // (The future is made in its own statement: GCC 12 mishandles temporaries inside a co_await.)
    QFuture<PoolResult<RunResult>> run = runOn(*QThreadPool::globalInstance(), [program = *executable, pair = *chosen, lines, limit] {
        return runApertium(program, pair, lines, limit);
    });
    PoolResult<RunResult> result = co_await run;
    // The pool thread only reports the failure; thrown here, it reaches whoever awaits the
    // translation.
    if (!result.value.error.isEmpty())
        throw TranslationError(result.value.error.toStdString());
    co_return std::move(result.value.lines);
}

} // namespace sorvel::nowplaying
