// Reading a marked clip's picture (MakeMarkedClip): the colour near each
// corner of an area, so a test sees which way up and in which proportions a
// picture came out, not only its size.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>

namespace fw::test {

// 'R'ed, 'G'reen, 'B'lue, blac'K', or '?' for anything else.
inline char ColourLetter(QRgb c) {
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r < 60 && g < 60 && b < 60) return 'K';
    if (r > 150 && g < 100 && b < 100) return 'R';
    if (g > 150 && r < 100 && b < 100) return 'G';
    if (b > 150 && r < 100 && g < 100) return 'B';
    return '?';
}

// The colours an eighth of the way in from each corner of `area` (the whole
// picture when empty), as "TL TR / BL BR": "RG/BB" is a marked clip upright.
inline QString CornerColours(const QImage& picture, QRect area = {}) {
    if (area.isEmpty()) area = picture.rect();
    if (picture.isNull() || area.isEmpty()) return "empty";
    const int dx = std::max(1, area.width() / 8), dy = std::max(1, area.height() / 8);
    auto at = [&](int x, int y) { return QChar(ColourLetter(picture.pixel(x, y))); };
    QString text;
    text += at(area.left() + dx, area.top() + dy);
    text += at(area.right() - dx, area.top() + dy);
    text += '/';
    text += at(area.left() + dx, area.bottom() - dy);
    text += at(area.right() - dx, area.bottom() - dy);
    return text;
}

}  // namespace fw::test
