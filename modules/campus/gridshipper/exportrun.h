// One run of the table export: a dump file per table in the output folder, optionally an
// archive per table or one archive for all, named after the options and the start time.
// Runs in any thread; it reports through an observer and never touches widgets.
#pragma once

#include "modules/campus/gridshipper/tabledump.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace gridshipper {

struct TExportOptions
{
    bool ZipFiles = false;            // "config.zipfiles"
    bool ZipInOneFile = false;        // "config.zipinonefile"
    bool RemoveUnzippedFiles = false; // "config.removeunzippedfiles"
    bool AddTimestamp = false;        // "config.addtimestamp"
};

// "yyyy-mm-dd_hh-nn" of the export's start.
QString ExportStamp(const QDateTime &mStart);
// A table name as a file name: "/", "\", NUL and control characters become "_"; raises for
// an empty name, "." and "..".
QString SafeFileStem(const QString &mTable);
// <table>[_<stamp>].tab; the stamp only with AddTimestamp and without RemoveUnzippedFiles.
QString DumpFileName(const QString &mTable, const QString &mStamp, const TExportOptions &mOptions);
// mName, or when a file of the run already has it "<name> (2).tab", "<name> (3).tab", ...:
// tables whose names give the same file name ("a/b" and "a_b") keep a dump each.
QString UniqueFileName(const QString &mName, const QStringList &mTaken);
// The per-table archive: the dump file's name with ".zip" for ".tab".
QString TableArchiveName(const QString &mDumpFileName);
// export[_<stamp>].zip
QString OneArchiveName(const QString &mStamp, const TExportOptions &mOptions);
// mFolder/mName, raising when the result would leave the folder.
QString PathInFolder(const QString &mFolder, const QString &mName);

// Texts of a run; every count agrees with its noun (and its verb).
// "1 Datei", "2 Dateien": the count with German digit grouping and mOne or mMany.
QString Counted(qint64 mCount, const QString &mOne, const QString &mMany);
// The log line's value at the start: "2 Tabellen nach <folder>".
QString StartedText(qsizetype mTables, const QString &mFolder);
// "Der Export wurde abgebrochen; 1 Datei wurde vorher geschrieben." (mClosing: "… beim
// Schließen abgebrochen; …").
QString CancelledText(int mFiles, bool mClosing = false);
// "Der Export wurde mit einem Fehler beendet: <error> – 2 Dateien wurden vorher geschrieben."
QString FailedText(const QString &mError, int mFiles);
// The status bar after a run: "Export abgeschlossen: 1 Datei in „<folder>“".
QString FinishedText(int mFiles, const QString &mFolder);
// The progress bar after a run: "1 von 1 Tabelle exportiert, 3 Zeilen".
QString ExportedText(qsizetype mDone, qsizetype mTables, qint64 mRows);

// Writes an archive of the files (entries named without folder, Deflate); an existing archive
// of that name is replaced only when the new one is complete. Raises EkzException.
using TArchiveWriter = std::function<void(const QString &mArchive, const QStringList &mFiles)>;
TArchiveWriter DefaultArchiveWriter();

struct TExportObserver
{
    // Progress bar: maximum, then text and position as the steps go.
    std::function<void(int mMaximum)> Started;
    std::function<void(const QString &mText, int mPosition)> Step;
    // Rows of the current table so far.
    std::function<void(qint64 mRows)> Rows;
    // True stops the run (checked between rows and steps, and every 100 ms from another
    // thread while a table is read, so it must be thread-safe).
    std::function<bool()> Cancelled;
};

struct TExportResult
{
    QStringList DumpFiles;  // written (and possibly removed again) in this run
    QStringList Archives;
    QStringList Removed;
    qint64 Rows = 0;
};

class TExportRun
{
public:
    TExportRun(TDumpLogin mLogin, QString mFolder, TExportOptions mOptions, QDateTime mStart);
    // Replaces the archive writer (tests).
    void SetArchiveWriter(TArchiveWriter mWriter) { FArchive = std::move(mWriter); }
    // Dumps the tables in order (empty names skipped). Raises EkzException at the first error
    // (files written before stay) and EDumpCancelled when cancelled (the current file is not
    // written). Result() holds what was done up to there.
    void Run(const QStringList &mTables, const TExportObserver &mObserver = {});
    const TExportResult &Result() const { return FResult; }

private:
    bool cancelled(const TExportObserver &mObserver) const;
    void step(const TExportObserver &mObserver, const QString &mText, int mPosition) const;
    void removeDumps(const QStringList &mFiles);

    TDumpLogin FLogin;
    QString FFolder;
    TExportOptions FOptions;
    QDateTime FStart;
    TArchiveWriter FArchive;
    TExportResult FResult;
};

} // namespace gridshipper
