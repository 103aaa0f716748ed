/*
 * Opens the page in the app that belongs to a search result. The two callbacks are stored first; a
 * later search decodes its identifier, turns the result into a destination, closes open sheets and
 * passes the destination to the navigation callback. An identifier that cannot be decoded goes to
 * the error callback instead, and either callback may be empty.
 */
#include "Sorvel/session/AppState.h"

#include "Sorvel/model/SpotlightIdentifier.h"

namespace sorvel::session {

void AppState::setSpotlightHandlers(std::function<void(const SpotlightDestination&)> navigate,
                                    std::function<void(const std::exception&)> reportError)
{
    m_spotlightNavigate = std::move(navigate);
    m_spotlightReportError = std::move(reportError);
}

bool AppState::handleSpotlightSearch(const QString& uniqueIdentifier)
{
    using model::spotlight::SearchResult;
    m_log->debug("handleSpotlightSearch userActivity={}", log::str(uniqueIdentifier));
    m_log->info("handleSpotlightSearch uniqueIdentifier={}", log::str(uniqueIdentifier));
    SearchResult result;
    try {
        result = SearchResult::fromUniqueIdentifier(uniqueIdentifier);
    } catch (const model::spotlight::DecodingError& e) {
        m_log->error("Failed to decode unique identifier from CoreSpotlight: {}, {}", log::str(uniqueIdentifier), e.what());
        if (m_spotlightReportError)
            m_spotlightReportError(e);
        return false;
    }
    SpotlightDestination destination;
    switch (result.kind) {
    case SearchResult::Kind::Album: destination = {SpotlightDestination::Kind::Album, result.id, std::nullopt}; break;
    case SearchResult::Kind::Track:
        // A track is shown inside its album, with its own id as the third value of the
        // destination. Without an album there is nowhere to go, and the error callback is not
        // called.
        if (!result.albumId)
            return false;
        destination = {SpotlightDestination::Kind::Album, *result.albumId, result.id};
        break;
    case SearchResult::Kind::Artist: destination = {SpotlightDestination::Kind::Artist, result.id, std::nullopt}; break;
    case SearchResult::Kind::Playlist: destination = {SpotlightDestination::Kind::Playlist, result.id, std::nullopt}; break;
    }
    // Comes after every early return, so a search that leads nowhere leaves the open sheets alone.
    closeNavigationSheets();
    if (m_spotlightNavigate)
        m_spotlightNavigate(destination);
    return true;
}

} // namespace sorvel::session
