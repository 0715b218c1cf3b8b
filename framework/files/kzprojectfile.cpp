/*
 * Edits two kinds of files: XML project files, read whole into a pugixml document and changed
 * through XPath expressions from xpProject, and main source files, held as a list of text lines.
 * Both are created only by kzProjectFile and kzMainSourceFile, with make_shared, so that their
 * setters can return shared_from_this for chained calls. Setters change memory only; nothing
 * reaches disk until SaveToFile, which writes to the loaded file name unless given another. Most
 * single-node reads and writes act only when their XPath matches exactly one node.
 */
#include "framework/files/kzprojectfile.h"
#include "framework/files/kzregionfile.h"

#include "Common/base/kzexception.h"
#include "Common/encode/kztextfile.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <pugixml.hpp>

namespace zentrive {

QString TkzProjectNode::Name() const
{
    // A null handle gives an empty string without reaching pugixml.
    return FNode ? QString::fromUtf8(pugi::xml_node(FNode).name()) : QString();
}

QString TkzProjectNode::Text() const
{
    return FNode ? QString::fromUtf8(pugi::xml_node(FNode).text().get()) : QString();
}

namespace {

class TkzProjectFile : public IkzProjectFile, public std::enable_shared_from_this<TkzProjectFile>
{
public:
    explicit TkzProjectFile(const QString &mFilename) : FFilename(mFilename)
    {
        // A missing file is not an error: the document stays empty, lookups find nothing and the
        // setters change nothing.
        if (!QFileInfo::exists(mFilename))
            return;
        QFile lFile(mFilename);
        if (!lFile.open(QIODevice::ReadOnly))
            kz::kzRaise(QStringLiteral("Fehler beim Laden der Datei: ") + mFilename);
        const QByteArray lBytes = lFile.readAll();
        // The bytes are handed over raw, so pugixml detects the encoding; a parse failure raises
        // with pugixml's own description.
        const pugi::xml_parse_result lResult = FDoc.load_buffer(lBytes.constData(), size_t(lBytes.size()));
        if (!lResult)
            kz::kzRaise(QStringLiteral("Die Projektdatei \"%1\" ist kein gültiges XML: %2")
                            .arg(mFilename, QString::fromUtf8(lResult.description())));
    }

    TkzProjectNode ChangeProjectFilename(const QString &) override { return {}; }
    QString Filename() const override { return FFilename; }
    TkzProjectNode NodeByNameAttributeValue(const QString &, const QString &, const QString &) override { return {}; }
    TkzProjectNodeList NodeListByName(const QString &) override { return {}; }
    TkzProjectNodeList NodeListByNameWithoutAttribute(const QString &, const QString &) override { return {}; }
    TkzProjectNodeList NodeListByNameAndAttribute(const QString &, const QString &, const QString &) override
    {
        return {};
    }

    IkzProjectFilePtr SaveToFile(const QString &mFilename) override
    {
        // An empty name means saving over the file that was loaded.
        const QString lName = mFilename.isEmpty() ? FFilename : mFilename;
        struct TWriter : pugi::xml_writer
        {
            QByteArray Bytes;
            void write(const void *mData, size_t mSize) override
            {
                Bytes.append(static_cast<const char *>(mData), qsizetype(mSize));
            }
        } lWriter;
        // Output is collected in memory with two-space indentation and UTF-8, so it can be edited
        // as text before writing.
        FDoc.save(lWriter, "  ", pugi::format_default, pugi::encoding_utf8);
        QString lText = QString::fromUtf8(lWriter.Bytes);
        // Every "&apos;" in the output is written as a plain apostrophe.
        lText.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
        kz::TkzTextFile::WriteAll(lName, lText);
        return shared_from_this();
    }

    IkzProjectFilePtr SetDeployFile(const QString &mName) override
    {
        // Unlike the other setters, every matching node is changed, not only a single one.
        for (const pugi::xpath_node &n : FDoc.select_nodes(xpProject::DeployFile))
            setText(n.node(), mName);
        return shared_from_this();
    }
    IkzProjectFilePtr SetMainSource(const QString &mText) override
    {
        setSingle(xpProject::MainSource, mText);
        // Both nodes get the same text; each is skipped when its path matches zero or several
        // nodes.
        setSingle(xpProject::PersonalityMainSource, mText);
        return shared_from_this();
    }
    IkzProjectFilePtr SetNewGUID() override
    {
        // Braced and upper case, in the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
        setSingle(xpProject::ProjectGuid, QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        return shared_from_this();
    }
    QString GetGUID() const override { return Text(xpProject::ProjectGuid); }
    QString GetOutputDir() const override { return Text(xpProject::OutputDir); }
    IkzProjectFilePtr SetOutputDir(const QString &mFolder) override
    {
        pugi::xml_node lNode = single(xpProject::OutputDir);
        if (!lNode)
            return shared_from_this();
        // Relative folders are resolved against the project file's folder: for /src/a.dproj and
        // "out/win", /src/out/win is created, while the node keeps "out/win" as given.
        const QString lFolder = QDir(QFileInfo(FFilename).absolutePath()).absoluteFilePath(mFolder);
        // mkpath also succeeds when the folder exists; a failure raises before the node is
        // touched.
        if (!QDir().mkpath(lFolder))
            kz::kzRaise(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(lFolder));
        setText(lNode, mFolder);
        return shared_from_this();
    }
    bool GetUsePackages() const override
    {
        // Only "True" in any letter case counts; a missing or duplicated node reads as empty and
        // so as false.
        return Text(xpProject::UsePackages).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }
    IkzProjectFilePtr SetUsePackages(bool mFlag) override
    {
        setSingle(xpProject::UsePackages, mFlag ? QStringLiteral("True") : QStringLiteral("False"));
        return shared_from_this();
    }
    QString GetPackages() const override { return Text(xpProject::Packages); }
    IkzProjectFilePtr SetPackages(const QString &mText) override
    {
        setSingle(xpProject::Packages, mText);
        return shared_from_this();
    }
    QString GetUnitSearchPath() const override { return Text(xpProject::UnitSearchPath); }
    IkzProjectFilePtr SetUnitSearchPath(const QString &mPath) override
    {
        const pugi::xpath_node_set lNodes = FDoc.select_nodes(xpProject::UnitSearchPath);
        // One node is overwritten; with none, a DCC_UnitSearchPath child is appended to the first
        // BaseGroup match, if there is one; with several, nothing changes.
        if (lNodes.size() == 1) {
            setText(lNodes.first().node(), mPath);
        } else if (lNodes.empty()) {
            const pugi::xpath_node lGroup = FDoc.select_node(xpProject::BaseGroup);
            if (lGroup)
                setText(lGroup.node().append_child("DCC_UnitSearchPath"), mPath);
        }
        return shared_from_this();
    }
    IkzProjectFilePtr SetSanitizedProjectName(const QString &mText) override
    {
        setSingle(xpProject::SanitizedProjectName, mText);
        return shared_from_this();
    }
    TkzProjectNode SetTextForSubNode(const TkzProjectNode &, const QString &, const QString &) override { return {}; }
    TkzProjectNode SubNode(const TkzProjectNode &mNode, const QString &mName) const override
    {
        // A null node stands for the document root, so callers can walk down from the top.
        const pugi::xml_node lParent = mNode.IsNull() ? FDoc.root() : pugi::xml_node(mNode.Handle());
        const QByteArray lName = mName.toUtf8();
        // Takes the first child of that name; when there is none, pugixml gives a null node and
        // the result is null as well.
        return TkzProjectNode(lParent.child(lName.constData()).internal_object());
    }
    TkzProjectNodeList Test() override { return {}; }
    void Test2() override
    {
        QStringList lLines;
        for (const char *lXPath : {xpProject::MainSource, xpProject::PersonalityMainSource, xpProject::ProjectGuid,
                                   xpProject::SanitizedProjectName, xpProject::DeployFile, xpProject::OutputDir,
                                   xpProject::Packages, xpProject::UnitSearchPath, xpProject::UsePackages}) {
            // Each log line shows the match count and the texts, like "path (2): a, b", so
            // duplicates that single() treats as absent become visible.
            const pugi::xpath_node_set lNodes = FDoc.select_nodes(lXPath);
            QStringList lTexts;
            for (const pugi::xpath_node &n : lNodes)
                lTexts << QString::fromUtf8(n.node().text().get());
            lLines << QStringLiteral("%1 (%2): %3")
                          .arg(QString::fromLatin1(lXPath))
                          .arg(lNodes.size())
                          .arg(lTexts.join(QStringLiteral(", ")));
        }
        kz::TkzLog::Send(QStringLiteral("Test2 ") + FFilename, lLines.join(QLatin1Char('\n')));
    }
    QString Text(const char *mXPath) const override
    {
        // Goes through single(), so zero or several matches both read as an empty string.
        const pugi::xml_node lNode = single(mXPath);
        return lNode ? QString::fromUtf8(lNode.text().get()) : QString();
    }

private:
    pugi::xml_node single(const char *mXPath) const
    {
        const pugi::xpath_node_set lNodes = FDoc.select_nodes(mXPath);
        // Ambiguous paths count as missing, so readers and setSingle never pick one of several
        // nodes by chance.
        return lNodes.size() == 1 ? lNodes.first().node() : pugi::xml_node();
    }
    static void setText(pugi::xml_node mNode, const QString &mText)
    {
        // The text is stored as UTF-8, replacing the node's current text.
        mNode.text().set(mText.toUtf8().constData());
    }
    void setSingle(const char *mXPath, const QString &mText)
    {
        if (pugi::xml_node lNode = single(mXPath))
            setText(lNode, mText);
    }

    QString FFilename;
    pugi::xml_document FDoc;
};

// The start-up log line of a main source.
const QString cLogLineStart = QStringLiteral("    kz::TkzLog::Send(QStringLiteral(\"Module: ");

class TkzMainSourceFile : public IkzMainSourceFile, public std::enable_shared_from_this<TkzMainSourceFile>
{
public:
    explicit TkzMainSourceFile(const QString &mFilename)
        : FFilename(mFilename), FLines(kz::kzSListFromStrings(kzReadTextLines(mFilename, &FLineEnd)))
    {
    }
    IkzMainSourceFilePtr ChangeDprFilename(const QString &) override
    {
        // The name stays on its comment line.
        QString lName = QFileInfo(FFilename).completeBaseName();
        // Control characters are stripped from the base name before it goes into a source line.
        lName.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
        QStringList lLines = FLines->AsArray();
        // For each keyword only the first line that starts with it, after an optional "// ", is
        // rewritten: for Stock.cpp, "// Library Old;" becomes "// library Stock;", with the
        // keyword in lower case.
        for (const char *lKind : {"program ", "library "}) {
            const QString lKey = QString::fromLatin1(lKind);
            for (QString &lLine : lLines) {
                const bool lComment = lLine.startsWith(QLatin1String("// "));
                const QString lRest = lComment ? lLine.mid(3) : lLine;
                if (lRest.startsWith(lKey, Qt::CaseInsensitive)) {
                    lLine = (lComment ? QStringLiteral("// ") : QString()) + lKey + lName + QLatin1Char(';');
                    break;
                }
            }
        }
        FLines->Init(lLines);
        return shared_from_this();
    }
    QString Filename() const override { return FFilename; }
    IkzMainSourceFilePtr SaveToFile(const QString &mFilename) override
    {
        const QString lName = mFilename.isEmpty() ? FFilename : mFilename;
        kzWriteTextLines(lName, FLines->AsArray(), FLineEnd);
        kz::TkzLog::Send(QStringLiteral("SaveToFile"), lName);
        return shared_from_this();
    }
    IkzMainSourceFilePtr SetCaptionForCodeSite() override
    {
        QStringList lLines = FLines->AsArray();
        for (QString &lLine : lLines) {
            // Only the first line starting with the prefix, in any letter case, is replaced: for
            // Stock.cpp it becomes the prefix, the name passed through kzCppStringText, and
            // "\"));".
            if (lLine.startsWith(cLogLineStart, Qt::CaseInsensitive)) {
                lLine = cLogLineStart + kzCppStringText(QFileInfo(FFilename).completeBaseName()) + QStringLiteral("\"));");
                break;
            }
        }
        FLines->Init(lLines);
        return shared_from_this();
    }
    // Returns the live list, so edits made through it are what SaveToFile writes.
    kz::IkzSListPtr AsSList() override { return FLines; }

private:
    QString FFilename;
    QString FLineEnd;
    kz::IkzSListPtr FLines;
};

} // namespace

IkzProjectFilePtr kzProjectFile(const QString &mFilename)
{
    // make_shared is required because the setters call shared_from_this.
    return std::make_shared<TkzProjectFile>(mFilename);
}

IkzMainSourceFilePtr kzMainSourceFile(const QString &mFilename)
{
    return std::make_shared<TkzMainSourceFile>(mFilename);
}

} // namespace zentrive
