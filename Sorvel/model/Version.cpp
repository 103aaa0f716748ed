/*
 * Turns the app version into text or JSON and back by way of client::ClientVersion, so both types
 * keep one set of accepted forms.
 */
#include "Sorvel/model/Version.h"

#include "SorvelBuildInfo.h"
#include "server-client/ClientVersion.h"

namespace sorvel::model {

// The server's version type has the same text and JSON forms; reuse its strict parsers.
std::optional<Version> Version::fromString(const QString& text)
{
    const auto parsed = client::ClientVersion::fromText(text);
    if (!parsed)
        return std::nullopt;
    return Version{parsed->major, parsed->minor, parsed->patch};
}

Version Version::current()
{
    // Parsed once, at the first call. The result is dereferenced unchecked, so the build must
    // define SORVEL_VERSION_STRING as a literal with exactly three numbers.
    static const Version running = *fromString(QStringLiteral(SORVEL_VERSION_STRING));
    return running;
}

std::optional<Version> Version::fromJson(const QJsonObject& object)
{
    const auto parsed = client::ClientVersion::fromJson(object);
    if (!parsed)
        return std::nullopt;
    return Version{parsed->major, parsed->minor, parsed->patch};
}

QJsonObject Version::toJson() const { return client::ClientVersion{major, minor, patch}.toJson(); }

QString Version::description() const { return client::ClientVersion{major, minor, patch}.description(); }

} // namespace sorvel::model
