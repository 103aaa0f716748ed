// What each error of the core says to the person using the app: a sentence (the texts the player and
// the sign-in pin where they give one), never the detailed form that the log keeps.

#include "AudioReader/AudioReaderErrors.h"
#include "DataReader/DataReaderErrors.h"
#include "DataReader/NetworkReader.h"
#include "DataReader/RemoteDataReader.h"
#include "Sorvel/model/StoreError.h"
#include "SorvelLog/UserMessage.h"
#include "SorvelPlayer/AudioSink.h"
#include "SorvelPlayer/PlayerTypes.h"
#include "server-client/ClientErrors.h"
#include "server-client/CredentialStore.h"
#include "server-client/DecodingError.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sorvel;
using QNR = QNetworkReply;

namespace {

// One row of the table below. It is an aggregate filled by position, so a row must give its label,
// its factory and its expected text in the order of these fields.
struct Case {
    // Goes into the failure trace only and takes no part in the comparison. It points at a string
    // literal, which outlives the table.
    const char* name;
    // Makes the exception when the loop calls it. The std::function hides the exception's own
    // type, so rows for unrelated error classes can stand in one array.
    std::function<std::exception_ptr()> make;
    // The whole text expected from userMessage, compared for equality: a changed word or full stop
    // in a sentence fails the row.
    QString message;
};

// Wraps an error value in a factory for a row's make. E is deduced from the argument, so a row
// passes a finished error, or the result of a named constructor such as ClientError::serverError,
// and need not spell out the type again. E has to be copyable.
template <class E>
std::function<std::exception_ptr()> error(E e)
{
    // The lambda keeps its own copy, because the argument is a temporary that is gone before the
    // loop calls the factory. make_exception_ptr stores a copy under the static type E, and the
    // dynamic_casts in the loop depend on that exact type being kept.
    return [e] { return std::make_exception_ptr(e); };
}

// Shared by three rows: a client transfer that was cancelled, one that timed out, and a cancelled
// transfer of an audio stream. A cancelled operation thus has to read as a time-out, not as
// something the person did.
const QString kTimeout = QStringLiteral("The server did not answer in time. Check your connection and try again.");
// Expected for a 404 whether it was built by serverError or clientError, and with or without a
// payload: the status decides the sentence.
const QString kNotFound = QStringLiteral("The server could not find what was asked for. It may have been removed.");
// The stream's counterpart of kNotFound, expected for NetworkReaderError. It names the track,
// since here the thing asked for is known.
const QString kTrackNotFound = QStringLiteral("The server could not find this track. It may have been removed.");
// Expected when the parser fails on the bytes themselves. A parser that could not open the stream
// at all has a different sentence in the table, so the error's kind matters and not only its
// class.
const QString kUnreadableFile =
    QStringLiteral("This track's file could not be read. It is damaged, or not in the format the server announced.");
// Shared by the packet reader's and the audio source's mismatch errors, so the person reads the
// same sentence whichever of the two notices it.
const QString kWrongFormat = QStringLiteral("This track is not in the format the server announced, so it cannot be played.");

} // namespace

TEST(ErrorMessages, EveryErrorTypeSaysWhatWentWrongInASentence)
{
    using client::ClientError;
    using Parser = audio::CoreAudioPacketParserError;
    using Buffer = audio::CoreAudioBufferReaderError;
    // The same status can need two sentences: 401 as a ClientError speaks of the sign-in alone,
    // while 401 as a RemoteDataReaderError adds that the track cannot be played. Numbers that
    // belong in a sentence are checked too: IncompleteListingError{10, 20} must give "only 10 of
    // the 20 items". A new error type needs its own row here, as nothing else in this test would
    // notice it.
    const Case cases[] = {
        // The server's statuses.
        {"404", error(ClientError::serverError(404, {})), kNotFound},
        {"404 from the client range", error(ClientError::clientError(404, QStringLiteral("Not Found"))), kNotFound},
        {"401", error(ClientError::clientError(401, {})),
         QStringLiteral("The server no longer accepts this sign-in. Sign out and sign in again.")},
        {"403", error(ClientError::clientError(403, {})), QStringLiteral("Your account on the server is not allowed to do this.")},
        {"400", error(ClientError::clientError(400, QStringLiteral("bad"))),
         QStringLiteral("The server refused the request (HTTP status 400).")},
        {"500", error(ClientError::serverError(500, QStringLiteral("Error processing request."))),
         QStringLiteral("The server ran into a problem (HTTP status 500). Try again later.")},
        // Transfers that failed.
        {"the 60 s time-out", error(client::NetworkError{QNR::OperationCanceledError, QStringLiteral("Operation canceled")}),
         kTimeout},
        {"a time-out", error(client::NetworkError{QNR::TimeoutError, {}}), kTimeout},
        {"refused", error(client::NetworkError{QNR::ConnectionRefusedError, QStringLiteral("Connection refused")}),
         QStringLiteral("The server refused the connection. Check the address and that the server is running.")},
        {"unknown host", error(client::NetworkError{QNR::HostNotFoundError, {}}),
         QStringLiteral("The server's address could not be found. Check the address and your connection.")},
        {"TLS to a plain port", error(client::NetworkError{QNR::SslHandshakeFailedError, {}}),
         QStringLiteral("No secure connection to the server could be made. Check the address: the server may not use "
                        "https, or its certificate is not trusted.")},
        {"cut short", error(client::NetworkError{QNR::RemoteHostClosedError, {}}),
         QStringLiteral("The server closed the connection before its reply was complete. Try again.")},
        {"another transfer failure", error(client::NetworkError{QNR::UnknownNetworkError, {}}),
         QStringLiteral("The server could not be reached. Check your connection and try again.")},
        // The client's own errors.
        {"wrong password", error(client::InvalidCredentialsError{}), QStringLiteral("No user found with matching credentials")},
        {"not Jellyfin", error(client::NotJellyfinServerError{}), QStringLiteral("This is not a Jellyfin server")},
        {"user info", error(client::UserInfoInAddressError{}),
         QStringLiteral("The server address must not contain a user name or password. Enter the address alone and sign "
                        "in with your user name and password.")},
        {"a reply that does not decode",
         error(client::DecodingError{client::DecodingError::Kind::KeyNotFound, {QStringLiteral("Items")}, QStringLiteral("x")}),
         QStringLiteral("The server's reply could not be read. The server may run a Jellyfin version Sorvel does not support.")},
        {"incomplete listing", error(client::IncompleteListingError{10, 20}),
         QStringLiteral("The server sent only 10 of the 20 items of a list, so the library was not synced. Try again later.")},
        {"unknown item kind", error(client::UnhandledTypeError{QStringLiteral("Movie")}),
         QStringLiteral("The server sent an item of a kind Sorvel cannot show.")},
        {"bad identifier", error(client::InvalidIdentifierError{QStringLiteral("..")}),
         QStringLiteral("The item's identifier is not one the server gives. Sync the library and try again.")},
        {"keyring", error(client::KeychainError{1, QStringLiteral("locked")}),
         QStringLiteral("The account could not be kept in the system's keyring. Check that a keyring (Secret Service) "
                        "is running and unlocked.")},
        // Streams.
        {"a 401 stream", error(audio::RemoteDataReaderError::badStatus(401)),
         QStringLiteral("The server no longer accepts this sign-in, so the track cannot be played. Sign out and sign in again.")},
        {"a 403 stream", error(audio::RemoteDataReaderError::badStatus(403)),
         QStringLiteral("Your account on the server is not allowed to play this track.")},
        {"a 503 stream", error(audio::RemoteDataReaderError::badStatus(503)),
         QStringLiteral("The server ran into a problem sending this track (HTTP status 503). Try again later.")},
        {"a stream without ranges", error(audio::RemoteDataReaderError::rangeNotSupported()),
         QStringLiteral("Playback interrupted. Check your connection to your Jellyfin server and try again.")},
        {"a stream that kept failing", error(audio::RemoteDataReaderError::maxRetryAttemptsExceeded()),
         QStringLiteral("Playback interrupted. Check your connection to your Jellyfin server and try again.")},
        {"a stream not found", error(audio::NetworkReaderError{QStringLiteral("/Audio/x/stream")}), kTrackNotFound},
        {"a stream that timed out", error(audio::NetworkError{QNR::OperationCanceledError, QStringLiteral("Operation canceled")}),
         kTimeout},
        {"a stream file", error(audio::IoError{QStringLiteral("write /tmp/x: No space left on device")}),
         QStringLiteral("A file Sorvel needs to play this track could not be read or written. Check the free space on the disk.")},
        // Decoding.
        {"unreadable bytes",
         error(Parser{Parser::Kind::FailedToParseBytes, -1094995529, QStringLiteral("Invalid data found when processing input")}),
         kUnreadableFile},
        {"no demuxer", error(Parser{Parser::Kind::CouldNotOpenStream, -1, {}}),
         QStringLiteral("This track could not be opened for playing.")},
        {"another codec", error(audio::CoreAudioPacketReaderError{1, 2}), kWrongFormat},
        {"another codec at the source", error(audio::AudioSourceError{1, 2}), kWrongFormat},
        {"decoder failed", error(Buffer{Buffer::Kind::ConverterFailed, -22, QStringLiteral("Invalid argument")}),
         QStringLiteral("This track could not be decoded. Its file may be damaged.")},
        {"no memory", error(Buffer{Buffer::Kind::FailedToCreatePCMBuffer}),
         QStringLiteral("There was not enough memory to play this track.")},
        {"no FFmpeg", error(Buffer{Buffer::Kind::DecoderUnavailable, 0, QStringLiteral("libavcodec.so.59: cannot open")}),
         QStringLiteral("The audio decoder (FFmpeg) could not be loaded.")},
        // The player.
        {"failed to start", error(player::SorvelPlayerError{player::SorvelPlayerError::Kind::FailedToStartPlayback}),
         QStringLiteral("Failed to start playback")},
        {"transcoding", error(player::SorvelPlayerError{player::SorvelPlayerError::Kind::TranscodingNotAllowed}),
         QStringLiteral("Not allowed to transcode audio")},
        {"no sound output", error(player::AudioOutputError{"pa_context_connect: Connection refused"}),
         QStringLiteral("The sound output could not be opened. Check that the sound server (PulseAudio or PipeWire) is running.")},
        // The store.
        {"store", error(model::StoreError{"disk I/O error"}),
         QStringLiteral("Sorvel's library database could not be read or written. The log has the details.")},
        {"stored value", error(model::DecodingError{"Invalid number of keys found, expected one."}),
         QStringLiteral("A value Sorvel had stored could not be read.")},
        // Anything else.
        {"an error of no type of ours", error(std::runtime_error{"std::bad_variant_access"}),
         QStringLiteral("Something went wrong. The log has the details.")},
    };
    for (const auto& c : cases) {
        // Adds the row's label to each failure reported in this pass. The checks are EXPECT, not
        // ASSERT, so one wrong sentence does not hide the rows after it.
        SCOPED_TRACE(c.name);
        // Held in a local so that both forms of userMessage are asked about the same exception.
        const std::exception_ptr e = c.make();
        EXPECT_EQ(userMessage(e), c.message);
        // The log's form stays as detailed as it was.
        try {
            // An exception_ptr gives no direct access to what it holds, so throwing it again is
            // the way to a reference. Catching by reference keeps the dynamic type; catching by
            // value would slice it to std::exception and break the casts below.
            std::rethrow_exception(e);
        } catch (const std::exception& caught) {
            // The overload for a caught exception must agree with the one for an exception_ptr.
            EXPECT_EQ(userMessage(caught), c.message);
            // These four types are left out of the next check, so their what() may be the very
            // sentence shown to the person. An error type whose two forms are meant to match has
            // to be added here.
            if (!dynamic_cast<const client::InvalidCredentialsError*>(&caught)
                && !dynamic_cast<const client::NotJellyfinServerError*>(&caught)
                && !dynamic_cast<const client::UserInfoInAddressError*>(&caught)
                && !dynamic_cast<const player::SorvelPlayerError*>(&caught)) {
                // For the other types, what() must differ from the sentence; otherwise the log
                // would lose its detail, such as a status or an error code.
                EXPECT_NE(QString::fromUtf8(caught.what()), c.message);
            }
        }
    }
    // A null pointer means no error, and so an empty message, not the "Something went wrong"
    // sentence.
    EXPECT_EQ(userMessage(std::exception_ptr{}), QString{});
    // The detailed forms a person used to see.
    EXPECT_STREQ(ClientError::serverError(404, {}).what(), "serverError(statusCode: 404, payload: \"\")");
    // Searching backwards from position 0 can match only at the very start, so the result is 0
    // when the text begins with this prefix and npos otherwise. What follows the code in the text
    // is left open.
    EXPECT_EQ(std::string{Parser(Parser::Kind::FailedToParseBytes, -1094995529, QStringLiteral("x")).what()}.rfind(
                  "failedToParseBytes(-1094995529)", 0),
              0u);
}
