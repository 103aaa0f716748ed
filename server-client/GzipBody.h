#pragma once
// Inflating gzip reply bodies ourselves. Qt 6.4's own inflater ends a body whose connection closed
// mid-transfer as if it were complete, so a truncated page would reach the decoder as a clean reply; with
// the raw bytes we can compare them with Content-Length and check the gzip trailer (CRC and size).

#include <QByteArray>

namespace sorvel::client {

/// The largest body we inflate; a reply that grows beyond it is refused rather than filling memory.
inline constexpr qsizetype kMaxInflatedBody = 512 * 1024 * 1024;

/// Inflates one or more gzip members. Throws NetworkError (ProtocolFailureError) for data that is cut
/// short or corrupt, and ReplyTooLargeError when it inflates to more than `limit` bytes (at most
/// kMaxInflatedBody).
QByteArray inflateGzip(const QByteArray& compressed, qsizetype limit = kMaxInflatedBody);

} // namespace sorvel::client
