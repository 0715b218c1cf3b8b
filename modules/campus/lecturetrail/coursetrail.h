// The course change log as lecturetrail shows it: the log query's rows copied into an
// in-memory table with unbounded texts, entries naming several bookings marked, and one
// child entry per resolved participant right below its entry.
#pragma once

#include "Common/data/kzconnection.h"
#include "Common/data/kzdataset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace lecturetrail {

// Kinds of log entries (field entrytype).
enum TEntryType { etPlain = 1, etParticipant = 2, etMultiple = 3 };

inline constexpr int cParticipantChunk = 1000;

// The elements of "bookingIds" when mVals is a JSON object with that key holding an array:
// true, mIds the elements that are integers, mElements the array's size. False otherwise.
bool BookingIdsOf(const QString &mVals, QList<qint64> &mIds, int &mElements);

// The participant query for one chunk of booking ids (integers formatted here).
QString ParticipantSql(const QList<qint64> &mIds);

// Booking id -> "name, vorname" for the ids the campus database knows, asked in chunks of at
// most mChunk ids; mQueries counts the statements run.
using TParticipantNames = QHash<qint64, QString>;
TParticipantNames LoadParticipants(const kz::TkzConnectionPtr &mDB, const QList<qint64> &mIds,
                                   int mChunk = cParticipantChunk, int *mQueries = nullptr);

struct TCourseTrail
{
    kz::IkzDatasetPtr Log;     // the copy, cursor on its first entry
    int ParticipantQueries = 0;
    int Markers = 0;           // entries marked as concerning several bookings
    int Children = 0;          // participant entries added
};

// Builds the copy of mLog (the log query, open). mNames resolves booking ids (called once
// with all ids collected, never when there are none).
using TResolveNames = std::function<TParticipantNames(const QList<qint64> &mIds, int &mQueries)>;
TCourseTrail BuildCourseTrail(const kz::IkzDatasetPtr &mLog, const TResolveNames &mNames);
// The same with the participants read from mDB.
TCourseTrail BuildCourseTrail(const kz::TkzConnectionPtr &mDB, const kz::IkzDatasetPtr &mLog,
                              int mChunk = cParticipantChunk);

// The marker text of an entry that concerns several bookings.
QString MarkerText(const QString &mTyp);

} // namespace lecturetrail
