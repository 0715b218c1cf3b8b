/*
 * A single-sheet xlsx file is written through libxlsxwriter in constant-memory mode, which needs
 * rows written in increasing order; the shared cursor in Impl only ever advances. Header, data
 * rows and indented group rows each write one row. Write errors are not raised as they happen: the
 * first one is kept and reported by Close, which removes the file on failure and limits it to its
 * owner on success. A writer destroyed without Close removes its file.
 */
#include "Common/grid/kzxlsx.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cmath>

namespace kz {

// Excel keeps at most this many characters in a cell.
constexpr int kMaxCellText = 32767;

struct TkzXlsxWriter::Impl
{
    lxw_workbook *Book = nullptr;
    lxw_worksheet *Sheet = nullptr;
    lxw_format *Bold = nullptr;
    lxw_format *Date = nullptr;
    lxw_format *DateTime = nullptr;
    // Next sheet row to write, starting at 0.
    lxw_row_t Row = 0;
    QByteArray Path;
    bool Truncated = false;
    lxw_error FirstError = LXW_NO_ERROR;

    // Only the first error is kept, and later ones are ignored.
    void Check(lxw_error e)
    {
        if (e != LXW_NO_ERROR && FirstError == LXW_NO_ERROR)
            FirstError = e;
    }
};

QString TkzXlsxWriter::WithXlsxExtension(const QString &mFileName)
{
    const QFileInfo fi(mFileName);
    // Examples: "a.xlsx" and "a.XLSX" stay as they are, "a.csv" becomes "a.xlsx", and "a" becomes
    // "a.xlsx".
    if (fi.suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return mFileName;
    const QString lBase = fi.suffix().isEmpty() ? mFileName : mFileName.left(mFileName.size() - fi.suffix().size() - 1);
    return lBase + QStringLiteral(".xlsx");
}

TkzXlsxWriter::TkzXlsxWriter(const QString &mFileName, const QString &mSheetName)
    : F(std::make_unique<Impl>()), FFileName(WithXlsxExtension(mFileName))
{
    F->Path = QFile::encodeName(FFileName);
    lxw_workbook_options lOpts{};
    lOpts.constant_memory = LXW_TRUE;
    const QByteArray lTmp = QFile::encodeName(QDir::tempPath());
    lOpts.tmpdir = const_cast<char *>(lTmp.constData());
    F->Book = workbook_new_opt(F->Path.constData(), &lOpts);
    // A null workbook means the file could not be created, and this raises.
    if (!F->Book)
        kzRaise(QStringLiteral("Die Datei '%1' konnte nicht angelegt werden.").arg(FFileName));
    F->Sheet = workbook_add_worksheet(F->Book, mSheetName.toUtf8().constData());
    F->Bold = workbook_add_format(F->Book);
    format_set_bold(F->Bold);
    F->Date = workbook_add_format(F->Book);
    // Date-only cells and cells with a time get separate number formats.
    format_set_num_format(F->Date, "dd.mm.yyyy");
    F->DateTime = workbook_add_format(F->Book);
    format_set_num_format(F->DateTime, "dd.mm.yyyy hh:mm:ss");
}

TkzXlsxWriter::~TkzXlsxWriter()
{
    // Close sets Book to null, so only a writer that was never closed gets here.
    if (F && F->Book) {
        // Not closed: drop the half-written file instead of leaving it behind.
        workbook_close(F->Book);
        QFile::remove(FFileName);
    }
}

void TkzXlsxWriter::Header(const QStringList &mCaptions, const QVector<int> &mWidthsPx)
{
    for (int c = 0; c < mCaptions.size(); ++c) {
        F->Check(worksheet_write_string(F->Sheet, F->Row, lxw_col_t(c), mCaptions[c].toUtf8().constData(), F->Bold));
        if (c < mWidthsPx.size() && mWidthsPx[c] > 0)
            worksheet_set_column(F->Sheet, lxw_col_t(c), lxw_col_t(c), mWidthsPx[c] / 7.0, nullptr);
    }
    ++F->Row;
}

void TkzXlsxWriter::Row(const QVector<QVariant> &mValues)
{
    for (int c = 0; c < mValues.size(); ++c) {
        const QVariant &v = mValues[c];
        // Null or invalid values leave the cell empty but still take up their column.
        if (!v.isValid() || v.isNull())
            continue;
        const lxw_col_t lCol = lxw_col_t(c);
        switch (v.typeId()) {
        case QMetaType::Bool:
            F->Check(worksheet_write_boolean(F->Sheet, F->Row, lCol, v.toBool(), nullptr));
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
        case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong: {
            const qlonglong i = v.toLongLong();
            // Beyond 2^53 a double would change the number: keep it as text.
            if (std::llabs(i) > (1LL << 53))
                F->Check(worksheet_write_string(F->Sheet, F->Row, lCol, QByteArray::number(i).constData(), nullptr));
            else
                F->Check(worksheet_write_number(F->Sheet, F->Row, lCol, double(i), nullptr));
            break;
        }
        // NaN and infinities leave the cell empty.
        case QMetaType::Double: case QMetaType::Float: {
            const double d = v.toDouble();
            if (std::isfinite(d))
                F->Check(worksheet_write_number(F->Sheet, F->Row, lCol, d, nullptr));
            break;
        }
        case QMetaType::QDateTime: case QMetaType::QDate: {
            // Dates become midnight. Any value at exactly midnight gets the date-only format,
            // including a datetime.
            const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
            if (!dt.isValid())
                break;
            lxw_datetime x{};
            x.year = dt.date().year();
            x.month = dt.date().month();
            x.day = dt.date().day();
            x.hour = dt.time().hour();
            x.min = dt.time().minute();
            // Milliseconds go into the fractional seconds.
            x.sec = dt.time().second() + dt.time().msec() / 1000.0;
            const bool lDateOnly = dt.time() == QTime(0, 0);
            F->Check(worksheet_write_datetime(F->Sheet, F->Row, lCol, &x, lDateOnly ? F->Date : F->DateTime));
            break;
        }
        case QMetaType::QByteArray:
            break; // blobs stay out of the sheet
        default: {
            // Every other type is written as text, cut to the cell limit; Close gives one warning
            // if any cell was cut.
            QString s = v.toString();
            if (s.size() > kMaxCellText) {
                s.truncate(kMaxCellText);
                F->Truncated = true;
            }
            F->Check(worksheet_write_string(F->Sheet, F->Row, lCol, s.toUtf8().constData(), nullptr));
        }
        }
    }
    ++F->Row;
}

void TkzXlsxWriter::GroupRow(const QString &mLabel, int mLevel)
{
    // Two spaces per level, in bold, in column 0 only.
    const QString lText = QString(mLevel * 2, QLatin1Char(' ')) + mLabel;
    F->Check(worksheet_write_string(F->Sheet, F->Row, 0, lText.toUtf8().constData(), F->Bold));
    ++F->Row;
}

void TkzXlsxWriter::Close()
{
    // A second Close does nothing.
    if (!F->Book)
        return;
    if (F->Truncated)
        TkzLog::SendWarning(QStringLiteral("XLSX-Export: zu lange Texte wurden auf %1 Zeichen gekürzt").arg(kMaxCellText));
    const lxw_error lClose = workbook_close(F->Book);
    F->Book = nullptr;
    // An earlier write error is reported in place of the close result.
    const lxw_error e = F->FirstError != LXW_NO_ERROR ? F->FirstError : lClose;
    if (e != LXW_NO_ERROR) {
        QFile::remove(FFileName);
        kzRaise(QStringLiteral("Die Datei '%1' konnte nicht geschrieben werden: %2")
                    .arg(FFileName, QString::fromUtf8(lxw_strerror(e))));
    }
    // Exports may hold personal data: owner only.
    QFile::setPermissions(FFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace kz
