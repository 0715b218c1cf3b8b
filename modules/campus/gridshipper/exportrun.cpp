/*
 * Builds the file names and German status texts of an export, and drives one TExportRun. Each
 * non-empty table is dumped into a uniquely named file inside the output folder, and then it is
 * optionally zipped alone or, after the loop, zipped together with the run's other dumps. Progress
 * moves two positions per table, so the observer's maximum is twice the table count. Cancellation
 * is checked before each table and before the shared archive, and it is also handed to the dump
 * for checks while rows are read. FResult grows as each step finishes, so it is still meaningful
 * when Run throws partway.
 */
#include "modules/campus/gridshipper/exportrun.h"

#include "Common/base/kzexception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace gridshipper {

QString Counted(qint64 mCount, const QString &mOne, const QString &mMany)
{
    // Only a count of exactly 1 takes mOne, so 0 gives "0 Dateien". The German locale groups
    // digits, so 1234 rows read "1.234 Zeilen".
    return QStringLiteral("%1 %2").arg(QLocale(QLocale::German).toString(mCount), mCount == 1 ? mOne : mMany);
}

namespace {
// "1 Datei wurde vorher geschrieben", "2 Dateien wurden vorher geschrieben"
QString writtenBefore(int mFiles)
{
    return QStringLiteral("%1 %2 vorher geschrieben")
        .arg(Counted(mFiles, QStringLiteral("Datei"), QStringLiteral("Dateien")),
             mFiles == 1 ? QStringLiteral("wurde") : QStringLiteral("wurden"));
}
} // namespace

QString StartedText(qsizetype mTables, const QString &mFolder)
{
    return QStringLiteral("%1 nach %2").arg(Counted(mTables, QStringLiteral("Tabelle"), QStringLiteral("Tabellen")), mFolder);
}

QString CancelledText(int mFiles, bool mClosing)
{
    // The closing text carries its own trailing space, so without mClosing the sentence reads
    // "wurde abgebrochen" with a single space.
    return QStringLiteral("Der Export wurde %1abgebrochen; %2.")
        .arg(mClosing ? QStringLiteral("beim Schließen ") : QString(), writtenBefore(mFiles));
}

QString FailedText(const QString &mError, int mFiles)
{
    return QStringLiteral("Der Export wurde mit einem Fehler beendet: %1 – %2.").arg(mError, writtenBefore(mFiles));
}

QString FinishedText(int mFiles, const QString &mFolder)
{
    return QStringLiteral("Export abgeschlossen: %1 in „%2“")
        .arg(Counted(mFiles, QStringLiteral("Datei"), QStringLiteral("Dateien")), mFolder);
}

QString ExportedText(qsizetype mDone, qsizetype mTables, qint64 mRows)
{
    // "1 von 2 Tabellen": the noun goes with the number before it.
    return QStringLiteral("%1 von %2 exportiert, %3")
        .arg(QLocale(QLocale::German).toString(qint64(mDone)),
             Counted(mTables, QStringLiteral("Tabelle"), QStringLiteral("Tabellen")),
             Counted(mRows, QStringLiteral("Zeile"), QStringLiteral("Zeilen")));
}

QString ExportStamp(const QDateTime &mStart)
{
    // The stamp has minute resolution: two runs started in the same minute get the same stamp, and
    // so the same file names.
    return mStart.toString(QStringLiteral("yyyy-MM-dd_hh-mm"));
}

QString SafeFileStem(const QString &mTable)
{
    // "." and ".." would name the folder itself or its parent. No character replacement below can
    // produce them, so they are refused up front.
    if (mTable.isEmpty() || mTable == QLatin1String(".") || mTable == QLatin1String(".."))
        kz::kzRaise(QStringLiteral("Der Tabellenname „%1“ ergibt keinen gültigen Dateinamen.").arg(mTable));
    QString lStem = mTable;
    for (QChar &c : lStem) {
        // Replacing separators keeps the file directly in the output folder, so "a/b" becomes
        // "a_b". Control characters include NUL.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return lStem;
}

QString DumpFileName(const QString &mTable, const QString &mStamp, const TExportOptions &mOptions)
{
    QString lName = SafeFileStem(mTable);
    // With AddTimestamp alone, "orders" gives "orders_<stamp>.tab". With RemoveUnzippedFiles as
    // well, it gives "orders.tab", and the per-table archive derived from it also has no stamp.
    if (mOptions.AddTimestamp && !mOptions.RemoveUnzippedFiles)
        lName += QLatin1Char('_') + mStamp;
    return lName + QStringLiteral(".tab");
}

QString UniqueFileName(const QString &mName, const QStringList &mTaken)
{
    if (!mTaken.contains(mName))
        return mName;
    QString lStem = mName;
    QString lExtension;
    // The dot must come after the first character, so a name like ".tab" has no extension and
    // becomes ".tab (2)". For "a_b.tab" taken, the result is "a_b (2).tab", then "a_b (3).tab" if
    // that is taken too. The loop ends because mTaken is finite.
    const qsizetype lDot = lStem.lastIndexOf(QLatin1Char('.'));
    if (lDot > 0) {
        lExtension = lStem.mid(lDot);
        lStem.truncate(lDot);
    }
    for (int n = 2;; ++n) {
        const QString lName = QStringLiteral("%1 (%2)%3").arg(lStem).arg(n).arg(lExtension);
        if (!mTaken.contains(lName))
            return lName;
    }
}

QString TableArchiveName(const QString &mDumpFileName)
{
    QString lName = mDumpFileName;
    // Only a trailing ".tab" is swapped, so "orders (2).tab" gives "orders (2).zip". Any other
    // name just gets ".zip" appended.
    if (lName.endsWith(QLatin1String(".tab")))
        lName.chop(4);
    return lName + QStringLiteral(".zip");
}

QString OneArchiveName(const QString &mStamp, const TExportOptions &mOptions)
{
    // The name is "export_<stamp>.zip" with AddTimestamp and "export.zip" without it, whatever
    // RemoveUnzippedFiles says.
    return QStringLiteral("export") + (mOptions.AddTimestamp ? QLatin1Char('_') + mStamp : QString())
           + QStringLiteral(".zip");
}

QString PathInFolder(const QString &mFolder, const QString &mName)
{
    // Both paths are cleaned and absolute, so ".." in mName is resolved before comparing. The
    // parent must equal the folder exactly, which rejects "../x" and "sub/x" alike.
    const QString lFolder = QDir::cleanPath(QDir(mFolder).absolutePath());
    const QString lPath = QDir::cleanPath(lFolder + QLatin1Char('/') + mName);
    if (mName.isEmpty() || QFileInfo(lPath).absolutePath() != lFolder)
        kz::kzRaise(QStringLiteral("Die Datei „%1“ läge außerhalb des Ausgabeverzeichnisses.").arg(mName));
    return lPath;
}

TExportRun::TExportRun(TDumpLogin mLogin, QString mFolder, TExportOptions mOptions, QDateTime mStart)
    : FLogin(std::move(mLogin)), FFolder(std::move(mFolder)), FOptions(mOptions), FStart(std::move(mStart)),
      FArchive(DefaultArchiveWriter())
{
}

bool TExportRun::cancelled(const TExportObserver &mObserver) const
{
    // A missing callback counts as never cancelled.
    return mObserver.Cancelled && mObserver.Cancelled();
}

void TExportRun::step(const TExportObserver &mObserver, const QString &mText, int mPosition) const
{
    if (mObserver.Step)
        mObserver.Step(mText, mPosition);
}

void TExportRun::removeDumps(const QStringList &mFiles)
{
    for (const QString &f : mFiles) {
        // A file that is already gone counts as removed. Any other failure raises, and Removed
        // then lists only the files before it.
        if (!QFile::remove(f) && QFileInfo::exists(f))
            kz::kzRaise(QStringLiteral("Die Datei „%1“ kann nicht gelöscht werden.").arg(f));
        FResult.Removed << f;
    }
}

void TExportRun::Run(const QStringList &mTables, const TExportObserver &mObserver)
{
    // The result is reset, so a second Run on the same object reports only its own work.
    FResult = {};
    const QString lStamp = ExportStamp(FStart);
    if (mObserver.Started)
        mObserver.Started(2 * int(mTables.size()));
    // One dump object serves every table. Its connection, opened by the first table, is reused by
    // later ones unless an error closed it.
    TTableDump lDump(FLogin);
    // A table whose server went silent is ended too, not only one that sends rows.
    if (mObserver.Cancelled)
        lDump.SetCancelCheck(mObserver.Cancelled);
    // The dump calls this every 4096 rows and after each table. Returning false makes it throw
    // EDumpCancelled.
    const TDumpProgress lProgress = [&mObserver](qint64 mRows) {
        if (mObserver.Rows)
            mObserver.Rows(mRows);
        return !(mObserver.Cancelled && mObserver.Cancelled());
    };
    // Per-table archives are made only when ZipInOneFile is off. With both boxes ticked, only the
    // shared archive is written.
    const bool lPerTable = FOptions.ZipFiles && !FOptions.ZipInOneFile;
    // lTaken holds bare names from this run only, so a file left by an earlier run with the same
    // name is not avoided.
    QStringList lTaken; // file names of this run's dumps
    for (int i = 0; i < mTables.size(); ++i) {
        const QString &lTable = mTables.at(i);
        if (lTable.isEmpty())
            continue;
        // This is checked once per table; a cancel during the dump raises from inside DumpToFile.
        if (cancelled(mObserver))
            throw EDumpCancelled();
        step(mObserver, lTable, 2 * i);
        // Tables "a/b" and "a_b" both map to "a_b.tab", so the second becomes "a_b (2).tab".
        const QString lFileName = UniqueFileName(DumpFileName(lTable, lStamp, FOptions), lTaken);
        lTaken << lFileName;
        const QString lFile = PathInFolder(FFolder, lFileName);
        // A failing or cancelled dump throws here before its path is added to DumpFiles.
        FResult.Rows += lDump.DumpToFile(lTable, lFile, lProgress);
        FResult.DumpFiles << lFile;
        step(mObserver, lTable, 2 * i + 1);
        if (lPerTable) {
            step(mObserver, lTable + QStringLiteral(" (zip)"), 2 * i + 1);
            // The archive name comes from the already unique dump name, so "a_b (2).tab" gives
            // "a_b (2).zip" and per-table archives never share a name.
            const QString lArchive = PathInFolder(FFolder, TableArchiveName(QFileInfo(lFile).fileName()));
            // The dump goes only once its archive is complete (the writer raises otherwise).
            FArchive(lArchive, {lFile});
            FResult.Archives << lArchive;
            // A removed dump stays in DumpFiles and is also listed in Removed.
            if (FOptions.RemoveUnzippedFiles)
                removeDumps({lFile});
        }
        step(mObserver, lTable, 2 * i + 2);
    }
    // When no table was dumped, no archive is written.
    if (FOptions.ZipInOneFile && !FResult.DumpFiles.isEmpty()) {
        if (cancelled(mObserver))
            throw EDumpCancelled();
        const QString lArchive = PathInFolder(FFolder, OneArchiveName(lStamp, FOptions));
        step(mObserver, QFileInfo(lArchive).fileName(), 2 * int(mTables.size()));
        // Per-table zipping is off on this path, so no dump has been removed yet and every one
        // goes into the archive.
        FArchive(lArchive, FResult.DumpFiles);
        FResult.Archives << lArchive;
        if (FOptions.RemoveUnzippedFiles)
            removeDumps(FResult.DumpFiles);
    }
}

} // namespace gridshipper
