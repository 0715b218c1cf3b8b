// The XML project file of a module library (<module>.zproj), edited through fixed XPath
// expressions; and the project's main source with its library line and start-up log line.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace pugi {
struct xml_node_struct;
}

namespace kz {
class IkzSList;
using IkzSListPtr = std::shared_ptr<IkzSList>;
} // namespace kz

namespace zentrive {

class IkzProjectFile;
using IkzProjectFilePtr = std::shared_ptr<IkzProjectFile>;
class IkzMainSourceFile;
using IkzMainSourceFilePtr = std::shared_ptr<IkzMainSourceFile>;

// XPath expressions of the project file's elements.
namespace xpProject {
inline constexpr const char *MainSource = "/Project/PropertyGroup/MainSource";
inline constexpr const char *PersonalityMainSource = "/Project/ProjectExtensions/BorlandProject/Personality/MainSource";
inline constexpr const char *ProjectGuid = "/Project/PropertyGroup/ProjectGuid";
inline constexpr const char *SanitizedProjectName = "/Project/PropertyGroup/SanitizedProjectName";
inline constexpr const char *DeployFile =
    "/Project/ProjectExtensions/BorlandProject/Deployment/DeployFile/Platform[@Name=\"Win32\"]/RemoteName";
inline constexpr const char *BaseGroup = "/Project/PropertyGroup[@Condition=\"'$(Base_Win32)'!=''\"]";
inline constexpr const char *OutputDir = "/Project/PropertyGroup[@Condition=\"'$(Base_Win32)'!=''\"]/DCC_ExeOutput";
inline constexpr const char *Packages = "/Project/PropertyGroup[@Condition=\"'$(Base_Win32)'!=''\"]/DCC_UsePackage";
inline constexpr const char *UnitSearchPath =
    "/Project/PropertyGroup[@Condition=\"'$(Base_Win32)'!=''\"]/DCC_UnitSearchPath";
inline constexpr const char *UsePackages = "/Project/PropertyGroup[@Condition=\"'$(Base_Win32)'!=''\"]/UsePackages";
} // namespace xpProject

// A node of a project file's document, valid while its editor lives; null = no node.
class ZENTRIVE_API TkzProjectNode
{
public:
    TkzProjectNode() = default;
    explicit TkzProjectNode(pugi::xml_node_struct *mNode) : FNode(mNode) {}
    bool IsNull() const { return FNode == nullptr; }
    QString Name() const;
    QString Text() const;
    pugi::xml_node_struct *Handle() const { return FNode; }

private:
    pugi::xml_node_struct *FNode = nullptr;
};
using TkzProjectNodeList = QList<TkzProjectNode>;

// Setters change an element only when its expression selects exactly one node (the deploy
// file: every node); getters give "" otherwise.
class ZENTRIVE_API IkzProjectFile
{
public:
    virtual ~IkzProjectFile() = default;
    // Does nothing; no node.
    virtual TkzProjectNode ChangeProjectFilename(const QString &mFilename) = 0;
    virtual QString Filename() const = 0;
    // The node queries do nothing and find no node.
    virtual TkzProjectNode NodeByNameAttributeValue(const QString &mName, const QString &mAttribute,
                                                    const QString &mValue) = 0;
    virtual TkzProjectNodeList NodeListByName(const QString &mName) = 0;
    virtual TkzProjectNodeList NodeListByNameWithoutAttribute(const QString &mName, const QString &mAttribute) = 0;
    virtual TkzProjectNodeList NodeListByNameAndAttribute(const QString &mName, const QString &mAttribute,
                                                          const QString &mValue) = 0;
    // Saves (to the own file when mFilename is empty); the saved text holds no "&apos;".
    virtual IkzProjectFilePtr SaveToFile(const QString &mFilename = QString()) = 0;
    virtual IkzProjectFilePtr SetDeployFile(const QString &mName) = 0;
    virtual IkzProjectFilePtr SetMainSource(const QString &mText) = 0;
    virtual IkzProjectFilePtr SetNewGUID() = 0;
    virtual QString GetOutputDir() const = 0;
    // Creates the folder (relative names below the project file's folder) and sets it.
    virtual IkzProjectFilePtr SetOutputDir(const QString &mFolder) = 0;
    virtual bool GetUsePackages() const = 0;
    virtual IkzProjectFilePtr SetUsePackages(bool mFlag) = 0;
    virtual QString GetPackages() const = 0;
    virtual IkzProjectFilePtr SetPackages(const QString &mText) = 0;
    virtual QString GetUnitSearchPath() const = 0;
    // Adds the element to the base group when there is none; does nothing with several.
    virtual IkzProjectFilePtr SetUnitSearchPath(const QString &mPath) = 0;
    virtual IkzProjectFilePtr SetSanitizedProjectName(const QString &mText) = 0;
    // Does nothing; no node.
    virtual TkzProjectNode SetTextForSubNode(const TkzProjectNode &mNode, const QString &mName,
                                             const QString &mText) = 0;
    // The first child element of mNode (of the document when mNode is null) named mName
    // (case-sensitive); no node when there is none.
    virtual TkzProjectNode SubNode(const TkzProjectNode &mNode, const QString &mName) const = 0;
    // An empty node list.
    virtual TkzProjectNodeList Test() = 0;
    // A developer's check: logs the elements of the fixed expressions with their texts.
    virtual void Test2() = 0;

    virtual QString GetGUID() const = 0;
    // The text of the single node an expression selects ("" otherwise); for tests and tools.
    virtual QString Text(const char *mXPath) const = 0;
};

// Loads the file when it exists (an unreadable file raises), else an empty document.
ZENTRIVE_API IkzProjectFilePtr kzProjectFile(const QString &mFilename);

class ZENTRIVE_API IkzMainSourceFile
{
public:
    virtual ~IkzMainSourceFile() = default;
    // The first "program " / "library " line (any case; a leading "// " allowed) names the
    // file's own base name.
    virtual IkzMainSourceFilePtr ChangeDprFilename(const QString &mUnused = QString()) = 0;
    virtual QString Filename() const = 0;
    virtual IkzMainSourceFilePtr SaveToFile(const QString &mFilename = QString()) = 0;
    // The start-up log line logs "Module: <own base name>".
    virtual IkzMainSourceFilePtr SetCaptionForCodeSite() = 0;
    virtual kz::IkzSListPtr AsSList() = 0;
};

// Loads the file (a missing file raises).
ZENTRIVE_API IkzMainSourceFilePtr kzMainSourceFile(const QString &mFilename);

} // namespace zentrive
