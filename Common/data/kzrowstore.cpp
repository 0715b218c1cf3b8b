/*
 * Encodes QVariant values into compact row blocks, decodes cells back, and supplies the memory
 * those blocks and large index arrays live in. TkzRowBuilder collects one row's kinds, end offsets
 * and payload. The caller takes Size, gets that much memory and calls CopyTo, after which CellOf
 * and DecodeCell read cells straight from the block. Values without a native kind are written and
 * read with QDataStream, at version Qt_6_0 on both sides.
 */
#include "Common/data/kzrowstore.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace kz::rows {

namespace {

// The first chunk is 4 KiB; each new chunk doubles up to kHugeChunk, 2 MiB, which is also the
// alignment used for huge pages.
constexpr size_t kFirstChunk = 4 * 1024;
constexpr size_t kHugeChunk = 2 * 1024 * 1024;

QVariant VariantFromStream(const char *p, quint32 n)
{
    // fromRawData wraps the cell bytes without copying; the stream must use the same version as
    // the writer in TkzRowBuilder::Value.
    QByteArray lData = QByteArray::fromRawData(p, qsizetype(n));
    QDataStream s(&lData, QIODevice::ReadOnly);
    s.setVersion(QDataStream::Qt_6_0);
    QVariant v;
    s >> v;
    return v;
}

} // namespace

QString CellText(const TkzCell &c)
{
    // plain ASCII (the usual case) skips the UTF-8 decoder
    const auto *p = reinterpret_cast<const unsigned char *>(c.P);
    const quint32 n = c.N;
    quint32 i = 0;
    // Eight bytes are tested at a time, and any set high bit marks a non-ASCII byte, e.g. the 0xC3
    // lead byte of a UTF-8 umlaut stops the scan; the tail loop then checks the remaining bytes
    // one by one.
    for (; i + 8 <= n; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            break;
    }
    for (; i < n; ++i)
        if (p[i] & 0x80)
            break;
    // Pure ASCII decodes identically as Latin-1, which is cheaper; an empty cell falls through to
    // fromUtf8.
    if (i == n && n > 0)
        return QString::fromLatin1(c.P, qsizetype(n));
    return QString::fromUtf8(c.P, qsizetype(n));
}

QDateTime CellDateTime(const TkzCell &c)
{
    qint64 lDay;
    qint32 lMs;
    std::memcpy(&lDay, c.P, 8);
    std::memcpy(&lMs, c.P + 8, 4);
    // The day and the milliseconds come from the 12-byte layout written by DateTimeUtc and are
    // rebuilt as UTC.
    return QDateTime(QDate::fromJulianDay(lDay), QTime::fromMSecsSinceStartOfDay(lMs), Qt::UTC);
}

QVariant DecodeCell(const TkzCell &c)
{
    switch (c.Kind) {
    case ckNull: return QVariant();
    case ckInt: return QVariant(c.Int());
    case ckDouble: return QVariant(c.Double());
    case ckBool: return QVariant(c.P[0] != 0);
    case ckText: return QVariant(CellText(c));
    // The null-string kinds keep a null QString or QByteArray distinct from Null, which decodes as
    // an invalid QVariant.
    case ckTextNull: return QVariant(QString());
    case ckBytes: return QVariant(QByteArray(c.P, qsizetype(c.N)));
    case ckBytesNull: return QVariant(QByteArray());
    case ckDateTime: return QVariant(CellDateTime(c));
    case ckVariant: return VariantFromStream(c.P, c.N);
    }
    return QVariant();
}

void TkzRowBuilder::Value(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        Null();
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
        // The exact type id is matched, so an int or a QDate falls through to the QDataStream form
        // below.
        Int(*static_cast<const qint64 *>(v.constData()));
        return;
    case QMetaType::Double:
        Double(*static_cast<const double *>(v.constData()));
        return;
    case QMetaType::Bool:
        Bool(*static_cast<const bool *>(v.constData()));
        return;
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        if (s.isNull()) {
            Put(ckTextNull, nullptr, 0);
            return;
        }
        // plain ASCII straight into the row
        const qsizetype n = s.size();
        const char16_t *u = reinterpret_cast<const char16_t *>(s.constData());
        qsizetype k = 0;
        // ASCII text is copied one byte per UTF-16 unit straight into FData, producing the same
        // cell as Text would, without a temporary QByteArray.
        while (k < n && u[k] < 0x80)
            ++k;
        if (k == n) {
            const size_t lAt = FData.size();
            FData.resize(lAt + size_t(n));
            char *d = FData.data() + lAt;
            for (qsizetype j = 0; j < n; ++j)
                d[j] = char(u[j]);
            FKinds.push_back(char(ckText));
            FEnds.push_back(quint32(FData.size()));
            return;
        }
        // UTF-8 keeps every valid text; a lone surrogate goes the general way
        if (QStringView(s).isValidUtf16()) {
            const QByteArray lUtf8 = s.toUtf8();
            Text(lUtf8.constData(), lUtf8.size());
            return;
        }
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
        if (b.isNull())
            Put(ckBytesNull, nullptr, 0);
        else
            Bytes(b.constData(), b.size());
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime &d = *static_cast<const QDateTime *>(v.constData());
        // Only a valid UTC date-time fits the day-plus-milliseconds form; local, offset and
        // invalid times go through QDataStream, which keeps their time spec.
        if (d.isValid() && d.timeSpec() == Qt::UTC) {
            DateTimeUtc(d.date().toJulianDay(), d.time().msecsSinceStartOfDay());
            return;
        }
        break;
    }
    default:
        break;
    }
    QByteArray lData;
    {
        QDataStream s(&lData, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_6_0);
        s << v;
    }
    Put(ckVariant, lData.constData(), size_t(lData.size()));
}

void TkzRowBuilder::CopyTo(char *d) const
{
    const quint32 w = quint32(FKinds.size());
    // This writes the layout that Size() counts: 4 bytes of width, w kind bytes and 4w end-offset
    // bytes, so the payload starts at 4 + 5w; e.g. three cells put it at byte 19. mDest must hold
    // Size() bytes.
    std::memcpy(d, &w, 4);
    std::memcpy(d + 4, FKinds.data(), w);
    if (w)
        std::memcpy(d + 4 + w, FEnds.data(), 4 * size_t(w));
    if (!FData.empty())
        std::memcpy(d + 4 + 5 * size_t(w), FData.data(), FData.size());
}

char *TkzRowArena::Allocate(size_t n)
{
    // A request that fits the current chunk is carved from it; otherwise lSize is the next chunk
    // size, 4 KiB on the first call.
    if (n > FLeft) {
        const size_t lSize = FNext ? FNext : kFirstChunk;
        // A row over a quarter of the next chunk gets its own malloc block, recorded in FChunks so
        // Clear frees it; e.g. with a 4 KiB chunk pending, a 1500-byte row takes this path and
        // FPos, FLeft and FNext stay as they were.
        if (n > lSize / 4) {
            // a large row keeps its own block; the current chunk goes on
            void *p = std::malloc(n ? n : 1);
            if (!p)
                throw std::bad_alloc();
            FChunks.push_back(p);
            return static_cast<char *>(p);
        }
        // Chunk sizes run 4, 8, 16 KiB and so on up to 2 MiB, then stay there; the unused end of
        // the previous chunk is left behind.
        FNext = std::min(lSize * 2, kHugeChunk);
        void *p;
        if (lSize >= kHugeChunk) {
            // At 2 MiB the chunk size equals the alignment, meeting aligned_alloc's rule that the
            // size be a multiple of it.
            p = std::aligned_alloc(kHugeChunk, lSize);
            // fewer page faults for large row sets
            if (p)
                madvise(p, lSize, MADV_HUGEPAGE);
        } else {
            p = std::malloc(lSize);
        }
        if (!p)
            throw std::bad_alloc();
        FChunks.push_back(p);
        FPos = static_cast<char *>(p);
        FLeft = lSize;
    }
    char *p = FPos;
    FPos += n;
    FLeft -= n;
    return p;
}

void *AllocateLarge(size_t n)
{
    void *p;
    if (n >= kHugeChunk) {
        // The size is rounded up to a multiple of 2 MiB for aligned_alloc, e.g. 3 MiB becomes 4
        // MiB; madvise covers the requested n bytes.
        p = std::aligned_alloc(kHugeChunk, (n + kHugeChunk - 1) / kHugeChunk * kHugeChunk);
        if (p)
            madvise(p, n, MADV_HUGEPAGE);
    } else {
        p = std::malloc(n ? n : 1);
    }
    if (!p)
        throw std::bad_alloc();
    return p;
}

// Memory from malloc and from aligned_alloc is released by free alike, so the size is not needed.
void FreeLarge(void *p, size_t) { std::free(p); }

void TkzRowArena::Clear()
{
    for (void *p : FChunks)
        std::free(p);
    FChunks.clear();
    // FNext is reset below, so the next Allocate starts again with a 4 KiB chunk, and
    // shrink_to_fit releases the pointer vector's own storage too.
    FChunks.shrink_to_fit();
    FPos = nullptr;
    FLeft = 0;
    FNext = 0;
}

} // namespace kz::rows
