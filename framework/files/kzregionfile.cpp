/*
 * Reads a text file into a live line list and remembers its line end, then finds regions as exact
 * whole-line matches of a start marker (prefix plus "{$REGION '<caption>'}") and an end marker.
 * kzFindRegion locates the marker indexes for GetRegion and ReplaceRegion; GetRegionContent trims
 * GetRegion's markers and feeds RegionToDataset. Edits replace the list's contents through Init,
 * so holders of AsSList see them, and SaveToFile writes with the line end found at load.
 */
#include "framework/files/kzregionfile.h"

#include "Common/data/kzdataset.h"
#include "Common/encode/kztextfile.h"
#include "Common/lists/kzslist.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace zentrive {

QStringList kzReadTextLines(const QString &mFilename, QString *mLineEnd)
{
    const QString lText = kz::TkzTextFile::ReadAll(mFilename);
    // The line end is chosen once for the whole file: a single "\r\n" anywhere makes every written
    // line end in "\r\n".
    if (mLineEnd)
        *mLineEnd = lText.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    return kz::TkzTextFile::SplitLines(lText);
}

void kzWriteTextLines(const QString &mFilename, const QStringList &mLines, const QString &mLineEnd)
{
    QString lText;
    // Every line, the last included, gets mLineEnd, so a file read and written back always ends
    // with a line end, even if it had none.
    for (const QString &l : mLines)
        lText += l + mLineEnd;
    kz::TkzTextFile::WriteAll(mFilename, lText);
}

QString kzCppStringText(const QString &mText)
{
    QString lResult;
    for (const QChar c : mText) {
        // The text a"b becomes a\"b, and a backslash becomes two backslashes.
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            lResult += QLatin1Char('\\');
            lResult += c;
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            lResult += QStringLiteral("\\%1").arg(c.unicode(), 3, 8, QLatin1Char('0'));
        } else {
            lResult += c;
        }
    }
    return lResult;
}

void kzFindRegion(const QStringList &mLines, const QString &mStart, const QString &mEnd, int &mFirst, int &mLast)
{
    // Only the first start marker counts, and its end is searched from the next line on: [x, S, a,
    // E] gives 1 and 3. A start with no end after it sets both to -1.
    mFirst = mLines.indexOf(mStart);
    mLast = mFirst < 0 ? -1 : mLines.indexOf(mEnd, mFirst + 1);
    if (mLast < 0)
        mFirst = -1;
}

int kzNextFreeID(const QStringList &mRegionContent, const QString &mPattern)
{
    const QRegularExpression lPattern(mPattern);
    // The match placed lowest in the region wins, not the largest id: content lines with ids 7
    // then 4 give 5. Zero-length matches are skipped.
    for (int i = int(mRegionContent.size()) - 1; i >= 0; --i) {
        const auto lMatch = lPattern.match(mRegionContent.at(i));
        if (lMatch.hasMatch() && lMatch.capturedLength() > 0)
            return lMatch.captured(QStringLiteral("id")).toInt() + 1;
    }
    return 0;
}

namespace {

class TkzRegionFile : public IkzRegionFile, public std::enable_shared_from_this<TkzRegionFile>
{
public:
    // kzReadTextLines writes FLineEnd from inside FLines' initializer; this holds only because
    // FLineEnd is declared before FLines, so its default construction has already run and cannot
    // overwrite the value.
    TkzRegionFile(const QString &mFilename, const QString &mPrefix)
        : FFilename(mFilename), FPrefix(mPrefix), FLines(kz::kzSListFromStrings(kzReadTextLines(mFilename, &FLineEnd)))
    {
    }

    kz::IkzSListPtr AsSList() override { return FLines; }
    QString Filename() const override { return FFilename; }
    QString StartMarker(const QString &mCaption) const override
    {
        return FPrefix + QStringLiteral("{$REGION '%1'}").arg(mCaption);
    }
    QString EndMarker() const override { return FPrefix + QStringLiteral("{$ENDREGION}"); }

    kz::IkzSListPtr GetRegion(const QString &mCaption) override
    {
        int lFirst, lLast;
        const QStringList lLines = FLines->AsArray();
        kzFindRegion(lLines, StartMarker(mCaption), EndMarker(), lFirst, lLast);
        if (lFirst < 0)
            return kz::kzSList();
        // The slice runs from the start marker through the end marker inclusive: markers at 2 and
        // 5 give 4 lines.
        return kz::kzSListFromStrings(lLines.mid(lFirst, lLast - lFirst + 1));
    }

    kz::IkzSListPtr GetRegionContent(const QString &mCaption) override
    {
        QStringList lRegion = GetRegion(mCaption)->AsArray();
        // A missing region gives an empty list here, and a region with nothing between its markers
        // gives an empty content.
        if (lRegion.size() < 2)
            return kz::kzSList();
        return kz::kzSListFromStrings(lRegion.mid(1, lRegion.size() - 2));
    }

    kz::IkzDatasetPtr RegionToDataset(const QString &mRegion, const QString &mPattern) override
    {
        const QRegularExpression lPattern(mPattern);
        kz::IkzDatasetPtr lResult;
        for (const QString &lLine : GetRegionContent(mRegion)->AsArray()) {
            const auto lMatch = lPattern.match(lLine);
            if (!lMatch.hasMatch() || lMatch.capturedLength() == 0)
                continue;
            // The dataset is built on the first matching line, so no matching line leaves it null;
            // group 0 is the whole match, so a pattern with two groups gives fields "0;1;2".
            if (!lResult) {
                QStringList lDefs;
                for (int g = 0; g <= lPattern.captureCount(); ++g)
                    lDefs << QStringLiteral("s255_%1").arg(g);
                lResult = kz::kzDSFromFieldDefs(lDefs.join(QLatin1Char(';')));
            }
            lResult->Append();
            for (int g = 0; g <= lPattern.captureCount(); ++g)
                lResult->SetS(QString::number(g), lMatch.captured(g));
            lResult->Post();
        }
        return lResult;
    }

    void DatasetToRegion(const QString &, const QString &, const kz::IkzDatasetPtr &) override {}

    IkzRegionFilePtr ReplaceRegion(const QString &mCaption, const QStringList &mLines) override
    {
        int lFirst, lLast;
        QStringList lAll = FLines->AsArray();
        kzFindRegion(lAll, StartMarker(mCaption), EndMarker(), lFirst, lLast);
        if (lFirst < 0)
            return shared_from_this();
        const bool lWhole = !mLines.isEmpty() && mLines.first().startsWith(FPrefix + QStringLiteral("{$REGION "));
        const int lFrom = lWhole ? lFirst : lFirst + 1;
        const int lTo = lWhole ? lLast : lLast - 1;
        QStringList lResult = lAll.mid(0, lFrom);
        lResult << mLines;
        lResult << lAll.mid(lTo + 1);
        FLines->Init(lResult);
        return shared_from_this();
    }

    IkzRegionFilePtr SaveToFile(const QString &mFilename) override
    {
        // Saving under another name does not change FFilename.
        kzWriteTextLines(mFilename.isEmpty() ? FFilename : mFilename, FLines->AsArray(), FLineEnd);
        return shared_from_this();
    }

private:
    QString FFilename;
    QString FPrefix;
    QString FLineEnd;
    kz::IkzSListPtr FLines;
};

} // namespace

IkzRegionFilePtr kzRegionFile(const QString &mFilename, const QString &mMarkerPrefix)
{
    return std::make_shared<TkzRegionFile>(mFilename, mMarkerPrefix);
}

IkzRegionFilePtr kzRegionFile(const QString &mFilename)
{
    // The suffix is lowercased, so ".CPP" and ".H" also get the C++ prefix; other suffixes get
    // none.
    const QString lSuffix = QFileInfo(mFilename).suffix().toLower();
    const bool lCpp = lSuffix == QLatin1String("cpp") || lSuffix == QLatin1String("h");
    return kzRegionFile(mFilename, lCpp ? QString::fromLatin1(cCppMarkerPrefix) : QString());
}

} // namespace zentrive
