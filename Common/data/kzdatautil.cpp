#include "Common/data/kzdatautil.h"

#include "Common/base/kzexception.h"

#include <QRegularExpression>
#include <cmath>

namespace kz::data {

namespace {
const QDate kBaseDate(1899, 12, 30);
}

QDateTime ToQDateTime(TDateTime mValue)
{
    const double lDays = std::trunc(mValue);
    double lFrac = std::fabs(mValue - lDays);
    qint64 lMs = qint64(std::llround(lFrac * 86400000.0));
    qint64 lDayCount = qint64(lDays);
    if (lMs >= 86400000) {
        lMs -= 86400000;
        lDayCount += (mValue < 0 ? -1 : 1);
    }
    return QDateTime(kBaseDate.addDays(lDayCount), QTime::fromMSecsSinceStartOfDay(int(lMs)), Qt::UTC);
}

TDateTime FromQDateTime(const QDateTime &mValue)
{
    if (!mValue.isValid())
        return 0;
    const qint64 lDays = kBaseDate.daysTo(mValue.date());
    const double lFrac = mValue.time().msecsSinceStartOfDay() / 86400000.0;
    return lDays >= 0 ? double(lDays) + lFrac : double(lDays) - lFrac;
}

bool ParseDateTimeText(const QString &mText, QDateTime &mValue)
{
    static const QRegularExpression lIso(
        QStringLiteral(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3})\d*)?)?)?Z?\s*$)"));
    static const QRegularExpression lGerman(
        QStringLiteral(R"(^\s*(\d{1,2})\.(\d{1,2})\.(\d{2,4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    static const QRegularExpression lTime(QStringLiteral(R"(^\s*(\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3})\d*)?)?\s*$)"));
    QRegularExpressionMatch m = lIso.match(mText);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (m.hasMatch()) {
        y = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        d = m.captured(3).toInt();
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
        if (!m.captured(7).isEmpty())
            ms = m.captured(7).leftJustified(3, '0').toInt();
    } else if ((m = lGerman.match(mText)).hasMatch()) {
        d = m.captured(1).toInt();
        mo = m.captured(2).toInt();
        y = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            y += y < 50 ? 2000 : 1900;
        h = m.captured(4).toInt();
        mi = m.captured(5).toInt();
        s = m.captured(6).toInt();
    } else if ((m = lTime.match(mText)).hasMatch()) {
        y = 1899;
        mo = 12;
        d = 30;
        h = m.captured(1).toInt();
        mi = m.captured(2).toInt();
        s = m.captured(3).toInt();
        if (!m.captured(4).isEmpty())
            ms = m.captured(4).leftJustified(3, '0').toInt();
    } else {
        return false;
    }
    const QDate lDate(y, mo, d);
    const QTime lTime2(h, mi, s, ms);
    if (!lDate.isValid() || !lTime2.isValid())
        return false;
    mValue = QDateTime(lDate, lTime2, Qt::UTC);
    return true;
}

QDateTime Naive(const QDateTime &mValue)
{
    if (mValue.timeSpec() == Qt::UTC)
        return mValue;
    return QDateTime(mValue.date(), mValue.time(), Qt::UTC);
}

namespace {
inline void Put2(QChar *&p, int v)
{
    *p++ = QChar('0' + v / 10);
    *p++ = QChar('0' + v % 10);
}
inline void Put4(QChar *&p, int v)
{
    Put2(p, (v / 100) % 100);
    Put2(p, v % 100);
}
} // namespace

QString DbDateTimeText(const QDateTime &mValue)
{
    const QDate d = mValue.date();
    const QTime t = mValue.time();
    if (d.year() < 0 || d.year() > 9999)
        return mValue.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString r(19, Qt::Uninitialized);
    QChar *p = r.data();
    Put4(p, d.year());
    *p++ = '-';
    Put2(p, d.month());
    *p++ = '-';
    Put2(p, d.day());
    *p++ = ' ';
    Put2(p, t.hour());
    *p++ = ':';
    Put2(p, t.minute());
    *p++ = ':';
    Put2(p, t.second());
    return r;
}

QString DisplayDateTimeText(const QDateTime &mValue)
{
    const QDate d = mValue.date();
    const QTime t = mValue.time();
    if (d.year() < 0 || d.year() > 9999)
        return mValue.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    const bool lMidnight = t.msecsSinceStartOfDay() < 1000;
    QString r(lMidnight ? 10 : 19, Qt::Uninitialized);
    QChar *p = r.data();
    Put2(p, d.day());
    *p++ = '.';
    Put2(p, d.month());
    *p++ = '.';
    Put4(p, d.year());
    if (!lMidnight) {
        *p++ = ' ';
        Put2(p, t.hour());
        *p++ = ':';
        Put2(p, t.minute());
        *p++ = ':';
        Put2(p, t.second());
    }
    return r;
}

QString FormatDateTimeCodes(const QString &mFormat, const QDateTime &mValue)
{
    QString r;
    const QString f = mFormat;
    const QDate d = mValue.date();
    const QTime t = mValue.time();
    int i = 0;
    auto count = [&](QChar c) {
        int n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        return n;
    };
    bool lLastWasHour = false;
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == '"' || c == '\'') {
            const int lEnd = f.indexOf(c, i + 1);
            if (lEnd < 0) {
                r += f.mid(i + 1);
                break;
            }
            r += f.mid(i + 1, lEnd - i - 1);
            i = lEnd + 1;
            continue;
        }
        if (lc == 'y') {
            const int n = count('y');
            r += n <= 2 ? QString::number(d.year() % 100).rightJustified(2, '0')
                        : QString::number(d.year()).rightJustified(4, '0');
            i += n;
        } else if (lc == 'm') {
            const int n = count('m');
            if (lLastWasHour && n <= 2)
                r += n == 2 ? QString::number(t.minute()).rightJustified(2, '0') : QString::number(t.minute());
            else
                r += n == 2 ? QString::number(d.month()).rightJustified(2, '0') : QString::number(d.month());
            i += n;
            lLastWasHour = false;
            continue;
        } else if (lc == 'd') {
            const int n = count('d');
            r += n == 2 ? QString::number(d.day()).rightJustified(2, '0') : QString::number(d.day());
            i += n;
        } else if (lc == 'h') {
            const int n = count('h');
            r += n == 2 ? QString::number(t.hour()).rightJustified(2, '0') : QString::number(t.hour());
            i += n;
            lLastWasHour = true;
            continue;
        } else if (lc == 'n') {
            const int n = count('n');
            r += n == 2 ? QString::number(t.minute()).rightJustified(2, '0') : QString::number(t.minute());
            i += n;
        } else if (lc == 's') {
            const int n = count('s');
            r += n == 2 ? QString::number(t.second()).rightJustified(2, '0') : QString::number(t.second());
            i += n;
        } else if (lc == 'z') {
            const int n = count('z');
            r += n >= 3 ? QString::number(t.msec()).rightJustified(3, '0') : QString::number(t.msec());
            i += n;
        } else {
            r += c;
            ++i;
            if (c != ' ' && c != ':')
                lLastWasHour = false;
            continue;
        }
        lLastWasHour = false;
    }
    return r;
}

bool ParseInt64(const QString &mText, qint64 &mValue)
{
    bool ok = false;
    const qint64 v = mText.trimmed().toLongLong(&ok, 10);
    if (ok)
        mValue = v;
    return ok;
}

bool ParseDouble(const QString &mText, double &mValue)
{
    QString t = mText.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    double v = t.toDouble(&ok);
    if (!ok && t.count(',') == 1 && !t.contains('.')) {
        t.replace(',', '.');
        v = t.toDouble(&ok);
    }
    if (ok)
        mValue = v;
    return ok;
}

QString FloatText(double mValue)
{
    return QString::number(mValue, 'g', QLocale::FloatingPointShortest);
}

QString FoldAZ(const QString &mText)
{
    QString r = mText;
    for (QChar &c : r)
        if (c >= 'A' && c <= 'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

bool SameTextAZ(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        ushort x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

bool StartsWithAZ(const QString &mText, const QString &mPrefix)
{
    return mText.size() >= mPrefix.size() && SameTextAZ(QStringView(mText).left(mPrefix.size()), mPrefix);
}

QStringList NameList(const QString &mCommaList)
{
    QStringList r;
    for (const QString &s : mCommaList.split(',')) {
        const QString t = s.trimmed();
        if (!t.isEmpty())
            r << FoldAZ(t);
    }
    return r;
}

bool NameListContains(const QStringList &mFolded, const QString &mName)
{
    return mFolded.contains(FoldAZ(mName));
}

bool IsSecretName(const QString &mName)
{
    const QString n = FoldAZ(mName);
    return n.contains(QLatin1String("password")) || n.contains(QLatin1String("passwort")) || n == QLatin1String("pwd") ||
           n.contains(QLatin1String("passwd")) || n.contains(QLatin1String("secret")) ||
           n.contains(QLatin1String("token")) || n.contains(QLatin1String("cookie")) ||
           n.contains(QLatin1String("authorization")) || n.contains(QLatin1String("passphrase"));
}

QString MaskedValue(const QString &mFieldName, const QString &mValue)
{
    if (IsSecretName(mFieldName))
        return mValue.isEmpty() ? mValue : QStringLiteral("***");
    if (!mValue.contains('"'))
        return mValue;
    // JSON texts: "password": "..." (any member named like a secret)
    static const QRegularExpression lMember(
        QStringLiteral(R"re("([^"\\]*(?:pass(?:word|wort|wd|phrase)|secret|token|cookie|authorization)[^"\\]*)"\s*:\s*"(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    QString r = mValue;
    r.replace(lMember, QStringLiteral("\"\\1\": \"***\""));
    return r;
}

QString FormatSQL(const QString &mFormat, const QVariantList &mArgs)
{
    QString r;
    int lArg = 0;
    for (int i = 0; i < mFormat.size(); ++i) {
        const QChar c = mFormat[i];
        if (c != '%') {
            r += c;
            continue;
        }
        if (i + 1 >= mFormat.size())
            kzRaise(QStringLiteral("Ungültiges Format: %1").arg(mFormat));
        QChar t = mFormat[++i];
        if (t == '%') {
            r += '%';
            continue;
        }
        if (lArg >= mArgs.size())
            kzRaise(QStringLiteral("Zu wenige Argumente für das Format: %1").arg(mFormat));
        const QVariant &v = mArgs[lArg++];
        switch (t.toLatin1()) {
        case 's':
            r += v.toString();
            break;
        case 'd':
        case 'u': {
            bool ok = false;
            const qint64 n = v.toLongLong(&ok);
            if (!ok)
                kzRaise(QStringLiteral("Das Argument %1 ist keine Ganzzahl.").arg(lArg));
            r += QString::number(n);
            break;
        }
        case 'x':
            r += QString::number(v.toLongLong(), 16).toUpper();
            break;
        case 'f':
            r += FloatText(v.toDouble());
            break;
        default:
            kzRaise(QStringLiteral("Ungültiges Format: %1").arg(mFormat));
        }
    }
    return r;
}

} // namespace kz::data
