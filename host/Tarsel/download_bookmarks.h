#pragma once
// Bookmarks of download folders: an opaque token the application keeps and hands back to
// regain a folder later. The token is the Base64 of a small versioned record of the folder's
// path, signed with HMAC-SHA256 under a key private to this installation, so a token that
// was not made here, or was altered, is refused.
#include <QByteArray>
#include <QString>

#include <optional>

namespace zerivu {

class DownloadBookmarks {
public:
    static constexpr int kCurrentVersion = 1;

    struct Created {
        QString bookmark;    // Base64 text of the record
        QString error;       // set when no bookmark could be made
        bool ok() const { return error.isEmpty(); }
    };
    struct Resolved {
        QString path;        // the folder, canonical
        bool stale = false;  // the record should be replaced by a fresh one
        QString error;       // set when the data does not resolve to a folder
        bool ok() const { return error.isEmpty(); }
    };

    // `keyDirectory` holds the signing key ("bookmark.key", 0600, folder 0700); it is
    // created when the first bookmark is made.
    explicit DownloadBookmarks(QString keyDirectory);
    // The key folder of this installation: $XDG_CONFIG_HOME/orvane.
    static QString defaultKeyDirectory();

    Created create(const QString& folderPath) const;
    Resolved resolve(const QByteArray& data) const;

    // The signed record bytes for a path and version, before Base64 (tests make stale and
    // foreign records with it).
    std::optional<QByteArray> encodeRecord(const QString& path, int version) const;

private:
    std::optional<QByteArray> readKey(QString* error) const;
    std::optional<QByteArray> readOrCreateKey(QString* error) const;

    QString m_keyDirectory;
};

} // namespace zerivu
