#pragma once
// Helpers the component kit's tests (and the scenes built on the kit) share: artwork bytes, what
// a folder holds on disk, file modes, items found through the visual tree, the English catalogue.
#include "app/ui/components/tests/l10n_once.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QString>

#include <string>
#include <sys/stat.h>

namespace orvane::testing {

// A PNG of `w` by `h` in `colour`, its top third in `band` when one is given.
inline std::string pngBytes(int w, int h, QColor colour, QColor band = QColor())
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    if (band.isValid())
        for (int y = 0; y < h / 3; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelColor(x, y, band);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Every name and every byte under a folder.
inline QByteArray everythingUnder(const QString& dir)
{
    QByteArray all;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all += path.toUtf8() + '\n';
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

inline unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// By object name through the visual tree (overlay sheets have no object parent).
inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}


} // namespace orvane::testing
