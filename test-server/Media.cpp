/*
 * Synthesises short guitar-like pieces with sox, encodes them with ffmpeg and hands the results
 * out through MediaSet. The constructor reuses a set whose manifest has the current version.
 * Otherwise it takes a file lock and has generate() render, encode and probe the pieces in a
 * temporary folder, which is then renamed into place. In both cases load() then fills the file and
 * transcode lists from manifest.json. These lists don't change afterwards, so lookups need no
 * lock, while the byte cache has its own mutex. File names tie the steps together: encodePiece()
 * and generate() build them separately from the same parts and must agree.
 */
#include "test-server/Media.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <thread>

namespace sorvel::testserver {

namespace {

// Bump when the set's content changes, so that stale sets are not reused.
constexpr int kSetVersion = 4;

// One stored encoding. The key starts both the file name and the MediaFile key, so two rows may
// share an extension but not a key. The arguments are ffmpeg output options and go directly before
// the output name.
struct Format {
    const char* key;
    const char* extension;
    const char* container;
    const char* codec;
    const char* mime;
    QStringList ffmpegArgs;
    // Stated by hand, not measured from the file: it must be true exactly for the MPEG-4 rows that
    // lack "+faststart" in their arguments.
    bool moovAtEnd;
    int bitDepth;
};

const std::vector<Format>& formats()
{
    // Worker threads call this at the same time. Initialisation of a local static is thread-safe,
    // and the list is only read afterwards.
    static const std::vector<Format> list{
        {"mp3", "mp3", "mp3", "mp3", "audio/mpeg", {"-c:a", "libmp3lame", "-b:a", "192k"}, false, 0},
        {"flac", "flac", "flac", "flac", "audio/flac", {"-c:a", "flac", "-sample_fmt", "s16"}, false, 16},
        {"m4a-aac-fast", "m4a", "m4a", "aac", "audio/mp4", {"-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart"}, false, 0},
        {"m4a-aac-end", "m4a", "m4a", "aac", "audio/mp4", {"-c:a", "aac", "-b:a", "160k"}, true, 0},
        {"m4a-alac-fast",
         "m4a",
         "m4a",
         "alac",
         "audio/mp4",
         {"-c:a", "alac", "-sample_fmt", "s16p", "-movflags", "+faststart"},
         false,
         16},
        {"m4a-alac-end", "m4a", "m4a", "alac", "audio/mp4", {"-c:a", "alac", "-sample_fmt", "s16p"}, true, 16},
    };
    return list;
}

// In kbit/s. encodePiece() makes the files and generate() lists them from this same array, so the
// manifest and the folder stay in step.
constexpr int kTranscodeRates[] = {128, 256, 320};

// A strummed chord: six plucked strings, each a little later than the one before.
struct Chord {
    QStringList notes;
};

// A piece's name is the stem of its intermediate and encoded files. Pieces are rendered in
// parallel in one folder, so names must be unique within a set.
struct Piece {
    QString name;
    std::vector<Chord> progression;
    double chordSeconds;
    // Nominal length. It is also what transcode() matches on, so the manifest must carry the same
    // number for stored files and their transcodes.
    int seconds;
    int reverb;
    bool melody = false;
    int rhythm = 0;
};

// A note one octave up: "F#3" gives "F#4".
QString octaveUp(const QString& note) { return note.left(note.size() - 1) + QString::number(note.back().digitValue() + 1); }

// Notes run from low to high, because renderPiece() delays each string by its place in the list.
// Each note must end in a single octave digit, the character octaveUp() replaces. Keys past the
// table wrap around.
std::vector<Chord> progression(int key)
{
    // I-V-vi-IV in a few keys; voicings spread over two octaves like an open guitar chord.
    static const std::vector<std::vector<QStringList>> keys{
        {{"G2", "B2", "D3", "G3", "B3", "G4"},
         {"D3", "A3", "D4", "F#4", "A4"},
         {"E2", "B2", "E3", "G3", "B3", "E4"},
         {"C3", "E3", "G3", "C4", "E4"}},
        {{"C3", "E3", "G3", "C4", "E4"},
         {"G2", "B2", "D3", "G3", "B3", "G4"},
         {"A2", "E3", "A3", "C4", "E4"},
         {"F2", "C3", "F3", "A3", "C4", "F4"}},
        {{"D3", "A3", "D4", "F#4", "A4"},
         {"A2", "E3", "A3", "C#4", "E4"},
         {"B2", "F#3", "B3", "D4", "F#4"},
         {"G2", "B2", "D3", "G3", "B3", "G4"}},
        {{"A2", "E3", "A3", "C#4", "E4"},
         {"E2", "B2", "E3", "G#3", "B3", "E4"},
         {"F#2", "C#3", "F#3", "A3", "C#4", "F#4"},
         {"D3", "A3", "D4", "F#4", "A4"}},
        {{"E2", "B2", "E3", "G3", "B3", "E4"},
         {"C3", "E3", "G3", "C4", "E4"},
         {"G2", "B2", "D3", "G3", "B3", "G4"},
         {"D3", "A3", "D4", "F#4", "A4"}},
        {{"F2", "C3", "F3", "A3", "C4", "F4"},
         {"C3", "E3", "G3", "C4", "E4"},
         {"D3", "A3", "D4", "F4", "A4"},
         {"A#2", "F3", "A#3", "D4", "F4"}},
    };
    std::vector<Chord> out;
    for (const auto& notes : keys[size_t(key) % keys.size()])
        out.push_back({notes});
    return out;
}

// The test set has three plain pieces, "2s", "6s" and "15s", with one-second chords. The demo set
// has twelve longer pieces with a melody. Nothing here is random, so a set can be made again with
// the same musical content.
std::vector<Piece> pieces(bool demo)
{
    std::vector<Piece> out;
    if (!demo) {
        for (const int seconds : {2, 6, 15})
            out.push_back({QString::number(seconds) + "s", progression(0), 1.0, seconds, 35});
        return out;
    }
    // Stepping by 5 through six entries visits each once before repeating: 0, 5, 4, 3, 2, 1.
    // Doubled, the values give chords of 1.5 to 3 seconds.
    static const double tempos[] = {0.9, 1.2, 0.75, 1.0, 1.5, 0.8};
    // For i = 1 this gives key 1, chords of 0.8 * 2 = 1.6 seconds, a length of 27 seconds and a
    // reverb of 43.
    for (int i = 0; i < 12; ++i)
        out.push_back({QStringLiteral("demo%1").arg(i), progression(i % 6), tempos[(i * 5) % 6] * 2, 20 + (i * 7) % 21,
                       30 + (i * 13) % 40, true, i});
    return out;
}

// Runs a tool to its end and throws unless it exits with 0. The working directory lets callers
// pass bare file names. QProcess's waitFor functions need no event loop, so this also works on the
// plain threads of parallel().
void run(const QString& program, const QStringList& args, const QString& workDir)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    // The tools report problems on stderr. Merging it into stdout lets the exception below carry
    // their message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(30000))
        throw std::runtime_error("cannot start " + program.toStdString());
    // No time limit: encoding may take long on a busy machine.
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed: " + process.readAll().toStdString());
}

// Unlike run(), keeps stderr apart from the returned output, so that a warning can't end up inside
// the JSON that probe() parses.
QByteArray runOutput(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed");
    return process.readAllStandardOutput();
}

// Runs the jobs on a few threads and returns when they have finished. A failing job doesn't stop
// the others. One error message is kept, the last one recorded, and thrown again on the calling
// thread.
void parallel(std::vector<std::function<void()>> jobs)
{
    std::atomic<size_t> next{0};
    std::mutex errorMutex;
    std::string error;
    std::vector<std::thread> workers;
    // Two to eight threads, but no more than there are jobs. hardware_concurrency() may return 0
    // when unknown, which gives 2; 16 cores give 8; three jobs on those 16 cores give 3.
    const size_t count = std::min<size_t>(jobs.size(), std::max(2u, std::min(8u, std::thread::hardware_concurrency())));
    for (size_t w = 0; w < count; ++w) {
        workers.emplace_back([&] {
            // The atomic increment hands each index to one worker, so long and short jobs balance
            // out without a queue.
            for (size_t i = next++; i < jobs.size(); i = next++) {
                // An exception leaving a thread function would end the whole process, so it is
                // caught here and carried over as text.
                try {
                    jobs[i]();
                } catch (const std::exception& e) {
                    std::lock_guard lock{errorMutex};
                    error = e.what();
                }
            }
        });
    }
    // Joining comes first: the workers use this function's locals by reference, and after it the
    // error can be read without the mutex.
    for (auto& t : workers)
        t.join();
    if (!error.empty())
        throw std::runtime_error(error);
}

// Renders one piece to <name>.wav with sox: each chord of the progression once, then the chords
// repeated to the piece's length, with a little reverb, in stereo.
void renderPiece(const Piece& piece, const QString& dir)
{
    QStringList chordFiles;
    for (size_t c = 0; c < piece.progression.size(); ++c) {
        const QString file = QStringLiteral("%1-chord%2.wav").arg(piece.name).arg(c);
        const auto& notes = piece.progression[c].notes;
        QStringList args{"-V1", "-n", "-r", "44100", "-b", "16", file, "synth", QString::number(piece.chordSeconds)};
        // Each "pl" adds one plucked string on its own channel, which is what lets the delay
        // effect shift the strings separately.
        for (const auto& note : notes)
            args << "pl" << note;
        args << "delay";
        // One delay per channel, in note order: six strings start at 0, 0.035 and so on up to
        // 0.175 seconds.
        for (int n = 0; n < notes.size(); ++n)
            args << QString::number(n * 0.035);
        // Mixing to one channel must follow the delay, which needs the strings apart. The fade
        // then stops at the chord's length, cutting off what the delay added, so that the chords
        // keep the tempo when joined. Normalising below full scale leaves headroom.
        args << "remix"
             << "-"
             << "fade"
             << "0" << QString::number(piece.chordSeconds) << "0.15"
             << "norm"
             << "-4";
        run("sox", args, dir);
        chordFiles << file;
    }
    // One chord more than needed, so that the final trim has enough sound. 15 seconds of 1-second
    // chords take 16; 27 seconds of 1.6-second chords take 17 + 1 = 18.
    const int chords = int(std::ceil(piece.seconds / piece.chordSeconds)) + 1;
    QStringList sequence{"-V1"};
    // Given several inputs, sox joins them end to end and takes the last name as the output.
    for (int i = 0; i < chords; ++i)
        sequence << chordFiles[i % chordFiles.size()];
    sequence << piece.name + "-chords.wav";
    run("sox", sequence, dir);
    QStringList args{"-V1"};
    if (piece.melody) {
        // A plucked melody over the chords, from each chord's notes an octave higher.
        static const std::vector<std::vector<double>> rhythms{
            {0.25, 0.25, 0.5}, {0.5, 0.25, 0.25}, {0.25, 0.25, 0.25, 0.25}, {0.75, 0.25}, {0.375, 0.125, 0.5}};
        // The fractions of each pattern add up to 1, so a melody file lasts as long as its chord
        // and the two stay aligned over the piece. A new pattern must keep this sum.
        const auto& rhythm = rhythms[size_t(piece.rhythm) % rhythms.size()];
        QStringList melodyFiles;
        for (size_t c = 0; c < piece.progression.size(); ++c) {
            const auto& notes = piece.progression[c].notes;
            const QString file = QStringLiteral("%1-melody%2.wav").arg(piece.name).arg(c);
            QStringList m{"-V1", "-n", "-r", "44100", "-b", "16", file};
            for (size_t k = 0; k < rhythm.size(); ++k) {
                // The colon ends one effects chain and starts the next, which writes on into the
                // same output file. The notes thus follow one another; without it the effects
                // would be stacked on one sound.
                if (k > 0)
                    m << ":";
                const double length = rhythm[k] * piece.chordSeconds;
                // Walks through the chord's notes in steps that differ by chord, position and
                // piece. In demo1, chord 1 and position 2 give 3 + 4 + 1 = 8, which is 2 modulo
                // its six notes: D3, raised to D4.
                const QString note = octaveUp(notes[qsizetype((c * 3 + k * 2 + size_t(piece.rhythm)) % size_t(notes.size()))]);
                // Fading out over the last 40% of the note avoids a click where the next one
                // begins.
                m << "synth" << QString::number(length) << "pl" << note << "fade"
                  << "0" << QString::number(length) << QString::number(length * 0.4);
            }
            run("sox", m, dir);
            melodyFiles << file;
        }
        // Must use the same count and the same cycling as the chord sequence above, or the melody
        // would drift away from its chords.
        QStringList melody{"-V1"};
        for (int i = 0; i < chords; ++i)
            melody << melodyFiles[i % melodyFiles.size()];
        melody << piece.name + "-melody.wav";
        run("sox", melody, dir);
        // Mixes the two files instead of joining them. Each volume applies to the input named
        // right after it, so the melody sits at about half the chords' level.
        args << "-m"
             << "-v"
             << "1.0" << piece.name + "-chords.wav"
             << "-v"
             << "0.55" << piece.name + "-melody.wav";
    } else {
        args << piece.name + "-chords.wav";
    }
    // The effects run in this order: reverb works on the overlong sound, the trim cuts it to the
    // nominal length, the fade softens that cut, and normalising comes last because the earlier
    // steps change the level.
    args << piece.name + ".wav"
         << "reverb" << QString::number(piece.reverb) << "channels"
         << "2"
         << "trim"
         << "0" << QString::number(piece.seconds) << "fade"
         << "0" << QString::number(piece.seconds) << "0.4"
         << "norm"
         << "-3";
    run("sox", args, dir);
}

// One ffmpeg run per piece writes every stored format and every transcoded variant.
void encodePiece(const Piece& piece, const QString& dir)
{
    // Dropping the metadata leaves the input's tags out of the outputs. The names are relative and
    // resolve against the working directory given to run().
    QStringList args{"-v", "error", "-y", "-i", piece.name + ".wav", "-map_metadata", "-1"};
    // ffmpeg applies output options to the next output file alone, so each format's arguments must
    // stand right before its name.
    for (const auto& f : formats())
        args << f.ffmpegArgs
             << QStringLiteral("%1-%2.%3").arg(QString::fromLatin1(f.key), piece.name, QString::fromLatin1(f.extension));
    for (const int kbps : kTranscodeRates) {
        args << "-c:a"
             << "libmp3lame"
             << "-b:a" << QStringLiteral("%1k").arg(kbps) << QStringLiteral("tc-mp3-%1-%2.mp3").arg(kbps).arg(piece.name);
        // Forces a bare ADTS stream, so the AAC variants have no MPEG-4 container, unlike the
        // stored m4a files.
        args << "-c:a"
             << "aac"
             << "-b:a" << QStringLiteral("%1k").arg(kbps) << "-f"
             << "adts" << QStringLiteral("tc-aac-%1-%2.aac").arg(kbps).arg(piece.name);
    }
    run("ffmpeg", args, dir);
}

// ffprobe writes these numbers as JSON strings, so callers must convert them from text; reading
// them directly as JSON numbers would give 0.
QJsonObject probe(const QString& path)
{
    const QByteArray out = runOutput("ffprobe", {"-v", "error", "-show_entries", "format=duration,bit_rate", "-of", "json", path});
    return QJsonDocument::fromJson(out).object().value("format").toObject();
}

// Works in two rounds, because probing needs finished files: first render and encode each piece,
// then measure the stored files. The manifest is written last, so a folder with a readable
// manifest has been through both rounds.
void generate(const QString& dir, bool demo)
{
    const auto list = pieces(demo);
    std::vector<std::function<void()>> jobs;
    for (const auto& piece : list)
        jobs.push_back([&, piece] {
            renderPiece(piece, dir);
            encodePiece(piece, dir);
        });
    parallel(std::move(jobs));

    QJsonArray files;
    QJsonArray transcodes;
    std::vector<std::function<void()>> probes;
    std::mutex resultMutex;
    for (const auto& piece : list) {
        for (const auto& f : formats()) {
            const QString file =
                QStringLiteral("%1-%2.%3").arg(QString::fromLatin1(f.key), piece.name, QString::fromLatin1(f.extension));
            // The loop variables are gone by the time the probes run, so they are captured by
            // value. The arrays, the mutex and the folder outlive the jobs and are captured by
            // reference.
            probes.push_back([&, file, piece, f] {
                const QJsonObject info = probe(QDir{dir}.filePath(file));
                // The measured length, which may differ a little from the nominal seconds. Ticks
                // are 100 ns, so 2.5 seconds become 25,000,000. JSON numbers are doubles, which
                // hold whole numbers exactly up to 2^53.
                const double duration = info.value("duration").toString().toDouble();
                QJsonObject entry{{"key", QStringLiteral("%1-%2").arg(QString::fromLatin1(f.key), piece.name)},
                                  {"file", file},
                                  {"container", f.container},
                                  {"codec", f.codec},
                                  {"mime", f.mime},
                                  {"seconds", piece.seconds},
                                  {"durationTicks", double(int64_t(duration * 1e7))},
                                  {"size", double(QFileInfo{QDir{dir}.filePath(file)}.size())},
                                  {"bitrate", info.value("bit_rate").toString().toDouble()},
                                  {"bitDepth", f.bitDepth},
                                  {"moovAtEnd", f.moovAtEnd}};
                // Taken after the probing, so that the ffprobe runs overlap and only the append is
                // serialised. Entries arrive in order of completion, which is why load() sorts
                // them.
                std::lock_guard lock{resultMutex};
                files.append(entry);
            });
        }
        for (const int kbps : kTranscodeRates) {
            // Appended on the calling thread before the probes start, so no lock is needed, and
            // the order is fixed: by piece, with the rates ascending.
            transcodes.append(QJsonObject{{"seconds", piece.seconds},
                                          {"codec", "mp3"},
                                          {"kbps", kbps},
                                          {"file", QStringLiteral("tc-mp3-%1-%2.mp3").arg(kbps).arg(piece.name)},
                                          {"mime", "audio/mpeg"}});
            transcodes.append(QJsonObject{{"seconds", piece.seconds},
                                          {"codec", "aac"},
                                          {"kbps", kbps},
                                          {"file", QStringLiteral("tc-aac-%1-%2.aac").arg(kbps).arg(piece.name)},
                                          {"mime", "audio/aac"}});
        }
    }
    parallel(std::move(probes));
    // The WAV files were input for the encoders alone; the manifest doesn't list them.
    for (const auto& entry : QDir{dir}.entryList({"*.wav"}))
        QFile::remove(QDir{dir}.filePath(entry));

    QFile manifest{QDir{dir}.filePath("manifest.json")};
    if (!manifest.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the media manifest");
    manifest.write(QJsonDocument{QJsonObject{{"version", kSetVersion}, {"files", files}, {"transcodes", transcodes}}}.toJson());
}

// An exclusive lock held for the object's lifetime. The constructor blocks until the current
// holder lets go. The kernel drops the lock when a process dies, so a crashed generator doesn't
// block later ones, and the file left on disk means nothing by itself.
class LockFile {
public:
    explicit LockFile(const QString& path)
    {
        // Close-on-exec keeps the descriptor out of sox and ffmpeg. A child that inherited it
        // would share the lock and could hold it after this process has closed its own copy.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + path.toStdString());
    }
    ~LockFile()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    // A copy would close the same descriptor a second time and release the lock early.
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

private:
    int m_fd = -1;
};

// A missing file, broken JSON or a missing version all read as 0 and so count as not valid. It
// looks at the version alone, not at the audio files.
bool manifestValid(const QString& dir)
{
    QFile file{QDir{dir}.filePath("manifest.json")};
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return QJsonDocument::fromJson(file.readAll()).object().value("version").toInt() == kSetVersion;
}

} // namespace

// Needs a QCoreApplication to exist, for the executable's path. An empty variable counts as unset.
// The folder isn't created here; the MediaSet constructor does that.
QString defaultMediaDir()
{
    const QByteArray fromEnv = qgetenv("SORVEL_TEST_SERVER_MEDIA_DIR");
    if (!fromEnv.isEmpty())
        return QString::fromLocal8Bit(fromEnv);
    QString besideExecutable = QCoreApplication::applicationDirPath() + "/media";
    if (QFileInfo{QCoreApplication::applicationDirPath()}.isWritable())
        return besideExecutable;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/sorvel-test-server";
}

MediaSet::MediaSet(const QString& baseDir, bool demo)
{
    // Gives "test-v4" or "demo-v4", so both kinds and several versions can lie side by side in one
    // base folder.
    const QString name = QStringLiteral("%1-v%2").arg(demo ? "demo" : "test").arg(kSetVersion);
    if (!QDir{}.mkpath(baseDir))
        throw std::runtime_error("cannot create " + baseDir.toStdString());
    m_folder = QDir{baseDir}.filePath(name);
    // Checked first without the lock, so that a start with a finished set doesn't wait for anyone.
    if (!manifestValid(m_folder)) {
        // The lock file lies beside the set's folder, not in it, because that folder is removed
        // and replaced while the lock is held.
        LockFile lock{m_folder + ".lock"};
        // Checked again, because another process may have finished the set while this one waited
        // for the lock.
        if (!manifestValid(m_folder)) {
            // Made in the base folder so that the rename below stays within one file system, where
            // it happens in one step. Readers see no half-written set under the final name. If
            // generation throws, the temporary folder is deleted on the way out.
            QTemporaryDir temp{QDir{baseDir}.filePath(name + "-tmp-XXXXXX")};
            if (!temp.isValid())
                throw std::runtime_error("cannot create a temporary folder in " + baseDir.toStdString());
            generate(temp.path(), demo);
            QDir{m_folder}.removeRecursively(); // a set of an older version, or a partial one
            if (!QDir{}.rename(temp.path(), m_folder))
                throw std::runtime_error("cannot move the media set into " + m_folder.toStdString());
            // The content now lives under its final name, so there is nothing left for the
            // temporary folder's destructor to remove.
            temp.setAutoRemove(false);
            // Sets of older versions are no longer read by anyone built from this tree.
            const QString prefix = QStringLiteral("%1-v").arg(demo ? "demo" : "test");
            // For the test set this matches "test-v3" but not "demo-v3". Lock files are not
            // folders and are left alone, as are temporary folders.
            for (const auto& old : QDir{baseDir}.entryList({prefix + "*"}, QDir::Dirs | QDir::NoDotAndDotDot))
                if (old != name && !old.contains("-tmp-"))
                    QDir{QDir{baseDir}.filePath(old)}.removeRecursively();
            // The temporary folder was private; the finished set is for every user of the machine.
            QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther);
        }
    }
    load();
}

// Called once, at the end of construction. The sample rate and channel count are not in the
// manifest: their defaults in MediaFile match what renderPiece() produces.
void MediaSet::load()
{
    QFile file{QDir{m_folder}.filePath("manifest.json")};
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the media manifest");
    const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
    for (const auto v : manifest.value("files").toArray()) {
        const QJsonObject o = v.toObject();
        MediaFile f;
        f.key = o.value("key").toString().toStdString();
        f.file = o.value("file").toString().toStdString();
        f.container = o.value("container").toString().toStdString();
        f.codec = o.value("codec").toString().toStdString();
        f.mimeType = o.value("mime").toString().toStdString();
        f.seconds = o.value("seconds").toInt();
        f.durationTicks = int64_t(o.value("durationTicks").toDouble());
        f.size = int64_t(o.value("size").toDouble());
        f.bitrate = int64_t(o.value("bitrate").toDouble());
        f.bitDepth = o.value("bitDepth").toInt();
        f.moovAtEnd = o.value("moovAtEnd").toBool();
        m_files.push_back(std::move(f));
    }
    // Interleave formats, then lengths, so that consecutive tracks use different files.
    std::sort(m_files.begin(), m_files.end(), [](const MediaFile& a, const MediaFile& b) {
        if (a.seconds != b.seconds)
            return a.seconds < b.seconds;
        // Makes the order independent of which probe finished first. The test set starts with
        // "flac-2s", "m4a-aac-end-2s" and "m4a-aac-fast-2s", and reaches the 6-second files after
        // "mp3-2s".
        return a.key < b.key;
    });
    for (const auto v : manifest.value("transcodes").toArray()) {
        const QJsonObject o = v.toObject();
        // Filled by position, so the values must follow the order in which Transcode declares its
        // members.
        m_transcodes.push_back({o.value("seconds").toInt(), o.value("codec").toString().toStdString(), o.value("kbps").toInt(),
                                o.value("file").toString().toStdString(), o.value("mime").toString().toStdString()});
    }
    if (m_files.empty())
        throw std::runtime_error("the media set is empty");
}

// The pointer stays valid as long as the MediaSet, since the list isn't changed after
// construction. Null when the key is unknown.
const MediaFile* MediaSet::byKey(const std::string& key) const
{
    for (const auto& f : m_files)
        if (f.key == key)
            return &f;
    return nullptr;
}

// The length must match exactly and the codec by name; null when nothing does. Among the matches,
// the bitrate picks the nearest.
const Transcode* MediaSet::transcode(int seconds, const std::string& codec, int64_t bitsPerSecond) const
{
    const Transcode* best = nullptr;
    for (const auto& t : m_transcodes) {
        if (t.seconds != seconds || t.codec != codec)
            continue;
        if (!best) {
            best = &t;
            continue;
        }
        // Zero or less asks for the highest rate.
        if (bitsPerSecond <= 0) {
            if (t.kbps > best->kbps)
                best = &t;
        } else if (std::llabs(int64_t(t.kbps) * 1000 - bitsPerSecond) < std::llabs(int64_t(best->kbps) * 1000 - bitsPerSecond)) {
            // A strict comparison, so the earlier entry wins a tie. A request for 200,000 takes
            // 256 kbit/s (56,000 away, against 72,000 for 128); 192,000 lies 64,000 from both and
            // takes 128, which is listed first.
            best = &t;
        }
    }
    return best;
}

// The lock is held during the disk read too, so two requests for the same new file read it once.
// Callers share the buffer and may keep it after the lock is gone. Entries are not evicted, so
// memory grows up to the size of the files asked for.
std::shared_ptr<const std::string> MediaSet::bytes(const std::string& file) const
{
    std::lock_guard lock{m_cacheMutex};
    auto it = m_cache.find(file);
    if (it != m_cache.end())
        return it->second;
    QFile f{QDir{m_folder}.filePath(QString::fromStdString(file))};
    // A failure isn't cached, so a later call tries again.
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray data = f.readAll();
    // The size is passed explicitly because audio data contains zero bytes, which would end a C
    // string early.
    auto shared = std::make_shared<const std::string>(data.constData(), size_t(data.size()));
    m_cache.emplace(file, shared);
    return shared;
}

} // namespace sorvel::testserver
