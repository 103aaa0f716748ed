#pragma once
// The drag-and-drop payloads of albums and tracks: a server id as {"id":"…"} under the app's own
// content types.

#include <QByteArray>
#include <QString>

#include <optional>

namespace sorvel::model {

struct AlbumId {
    static constexpr const char* kContentType = "dev.vanto.Sorvel.AlbumId";
    QString id;

    QByteArray toJson() const;
    /// None when the data is not an object with a string "id"; other keys are ignored.
    static std::optional<AlbumId> fromJson(const QByteArray& data);
};

struct TrackId {
    static constexpr const char* kContentType = "dev.vanto.Sorvel.TrackId";
    QString id;

    QByteArray toJson() const;
    static std::optional<TrackId> fromJson(const QByteArray& data);
};

} // namespace sorvel::model
