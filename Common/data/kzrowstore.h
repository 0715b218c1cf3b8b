// Compact storage of dataset rows: one block per row holding every cell as bytes (text as
// UTF-8, integers and doubles as 8 bytes, UTC date-times as day + milliseconds, Null as a kind
// only), decoded to a QVariant when read. Values of other kinds are kept through QDataStream.
//
// Block layout: quint32 width, width kind bytes, width quint32 end offsets, then the payload.
#pragma once

#include "Common/commonexport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kz::rows {

enum TkzCellKind : quint8 {
    ckNull = 0,
    ckInt,       // qint64
    ckDouble,    // double
    ckBool,      // one byte
    ckText,      // UTF-8 of a QString
    ckTextNull,  // a null QString (not a Null value)
    ckBytes,     // QByteArray
    ckBytesNull, // a null QByteArray
    ckDateTime,  // UTC QDateTime: qint64 Julian day + qint32 milliseconds of the day
    ckVariant    // any other value, QDataStream form
};

struct TkzCell
{
    TkzCellKind Kind = ckNull;
    const char *P = nullptr;
    quint32 N = 0;
    qint64 Int() const
    {
        qint64 v;
        std::memcpy(&v, P, 8);
        return v;
    }
    double Double() const
    {
        double v;
        std::memcpy(&v, P, 8);
        return v;
    }
};

inline quint32 RowWidthOf(const char *mRow)
{
    quint32 w;
    std::memcpy(&w, mRow, 4);
    return w;
}

// The cell mIndex of a row block (Null beyond the row's width).
inline TkzCell CellOf(const char *mRow, int mIndex)
{
    const quint32 w = RowWidthOf(mRow);
    TkzCell c;
    if (mIndex < 0 || quint32(mIndex) >= w)
        return c;
    c.Kind = TkzCellKind(quint8(mRow[4 + mIndex]));
    const char *lEnds = mRow + 4 + w;
    quint32 lStart = 0, lEnd;
    if (mIndex > 0)
        std::memcpy(&lStart, lEnds + 4 * (mIndex - 1), 4);
    std::memcpy(&lEnd, lEnds + 4 * mIndex, 4);
    c.P = lEnds + 4 * w + lStart;
    c.N = lEnd - lStart;
    return c;
}

// The value as it was stored (Null: an invalid QVariant).
ZT_COMMON_EXPORT QVariant DecodeCell(const TkzCell &mCell);
ZT_COMMON_EXPORT QDateTime CellDateTime(const TkzCell &mCell);
ZT_COMMON_EXPORT QString CellText(const TkzCell &mCell);

// Builds one row cell by cell; Finish hands out the block size and Copy writes it.
class ZT_COMMON_EXPORT TkzRowBuilder
{
public:
    void Begin(int mWidth)
    {
        FKinds.clear();
        FEnds.clear();
        FData.clear();
        FKinds.reserve(size_t(mWidth));
        FEnds.reserve(size_t(mWidth));
    }
    void Null() { Put(ckNull, nullptr, 0); }
    void Int(qint64 v) { Put(ckInt, &v, 8); }
    void Double(double v) { Put(ckDouble, &v, 8); }
    void Bool(bool v)
    {
        const char b = v ? 1 : 0;
        Put(ckBool, &b, 1);
    }
    void Text(const char *p, qsizetype n) { Put(ckText, p, size_t(n)); }
    void Bytes(const char *p, qsizetype n) { Put(ckBytes, p, size_t(n)); }
    void DateTimeUtc(qint64 mJulianDay, qint32 mMsecs)
    {
        char b[12];
        std::memcpy(b, &mJulianDay, 8);
        std::memcpy(b + 8, &mMsecs, 4);
        Put(ckDateTime, b, 12);
    }
    // Any value; Null (invalid or null) becomes Null.
    void Value(const QVariant &v);
    int Width() const { return int(FKinds.size()); }
    // Pads with Null up to mWidth cells.
    void PadTo(int mWidth)
    {
        while (int(FKinds.size()) < mWidth)
            Null();
    }
    size_t Size() const { return 4 + FKinds.size() * 5 + FData.size(); }
    void CopyTo(char *mDest) const;

private:
    void Put(TkzCellKind k, const void *p, size_t n)
    {
        FKinds.push_back(char(k));
        if (n)
            FData.append(static_cast<const char *>(p), n);
        FEnds.push_back(quint32(FData.size()));
    }
    std::string FKinds;
    std::vector<quint32> FEnds;
    std::string FData;
};

// Memory for row blocks: rows read at once share large chunks (freed together), rows written
// later are single allocations (freed with the row).
class ZT_COMMON_EXPORT TkzRowArena
{
public:
    TkzRowArena() = default;
    TkzRowArena(const TkzRowArena &) = delete;
    TkzRowArena &operator=(const TkzRowArena &) = delete;
    ~TkzRowArena() { Clear(); }
    char *Allocate(size_t n);
    void Clear();

private:
    // chunks grow from small (small datasets stay small) to huge-page size
    std::vector<void *> FChunks;
    char *FPos = nullptr;
    size_t FLeft = 0;
    size_t FNext = 0;
};

// Allocator of large arrays (the row index) on huge pages where the system offers them.
ZT_COMMON_EXPORT void *AllocateLarge(size_t n);
ZT_COMMON_EXPORT void FreeLarge(void *p, size_t n);

template <class T>
struct TkzLargeAllocator
{
    using value_type = T;
    TkzLargeAllocator() = default;
    template <class U>
    TkzLargeAllocator(const TkzLargeAllocator<U> &) {}
    T *allocate(size_t n) { return static_cast<T *>(AllocateLarge(n * sizeof(T))); }
    void deallocate(T *p, size_t n) { FreeLarge(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const TkzLargeAllocator<U> &) const { return true; }
};

} // namespace kz::rows
