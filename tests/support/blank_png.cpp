/*
 * Builds a PNG by hand: the signature, then an IHDR chunk, one IDAT chunk holding the zlib stream
 * of every row, and an IEND chunk. chunk() frames each of these with a big-endian length and a
 * CRC-32. compressBlankRows feeds the same zero row into deflate once per row and asks for
 * Z_FINISH only on the last, so one row and a 64 KiB buffer are the most of the raw picture held
 * at once.
 */
#include "blank_png.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace {

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The CRC covers the four type bytes and the data but not the length. For IEND the length is 0 and
// the CRC is taken over "IEND" alone.
QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(typed.constData()),
                            uInt(typed.size()));
    return bigEndian(quint32(data.size())) + typed + bigEndian(quint32(crc));
}

// The image data: every row is its filter byte (none) and transparent pixels,
// all zero bytes.
bool compressBlankRows(quint32 width, quint32 height, QByteArray &compressed)
{
    z_stream stream = {};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        return false;
    // A row is one filter byte plus four bytes per RGBA pixel, so a width of 3 gives 13 bytes.
    QByteArray row(int(1 + 4 * width), '\0');
    char buffer[65536];
    int status = Z_OK;
    // With a height of 0 no row is deflated and Z_FINISH is never asked for. Status then stays
    // Z_OK and the function returns false.
    for (quint32 y = 0; status != Z_STREAM_ERROR && y < height; ++y) {
        stream.next_in = reinterpret_cast<Bytef *>(row.data());
        stream.avail_in = uInt(row.size());
        // As zlib's own example does: deflate until it leaves room in the buffer.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            // On the last row the inner loop repeats while the buffer comes back full, so it runs
            // until deflate has produced the whole stream end.
            status = deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, int(sizeof buffer - stream.avail_out));
        } while (status != Z_STREAM_ERROR && stream.avail_out == 0);
    }
    // Success means only that the final deflate call returned Z_STREAM_END.
    const bool ok = status == Z_STREAM_END;
    deflateEnd(&stream);
    return ok;
}

} // namespace

bool writeBlankPng(const QString &path, quint32 width, quint32 height)
{
    QByteArray compressed;
    if (!compressBlankRows(width, height, compressed))
        return false;
    // 8 bits per sample, RGBA, deflate, adaptive filtering, no interlace.
    const QByteArray header = bigEndian(width) + bigEndian(height) + QByteArray("\x08\x06\x00\x00\x00", 5);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
            + chunk("IDAT", compressed) + chunk("IEND", QByteArray());
    // False on a short write as well as on a failed flush.
    return file.write(png) == png.size() && file.flush();
}
