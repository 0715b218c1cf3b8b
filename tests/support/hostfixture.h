// A program folder for host tests: zentrive.db from the shipped schema, the test module
// libraries in moduledir, a registry holding the host database, and a main window.
#pragma once

#include "framework/connection/zentriveconnection.h"
#include "host/formmain.h"
#include "host/hostservices.h"
#include "tests/support/testsupport.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace zt::test {

class THostFixture
{
public:
    THostFixture();
    ~THostFixture();

    QString Folder() const { return FFolder.path(); }
    QString File(const QString &mRelative) const { return FFolder.file(mRelative); }
    // Runs SQL on the fixture's zentrive.db (raises on error).
    void Exec(const QString &mSql);
    int Count(const QString &mSql);
    // Registers a module row (category 1 "Tests" exists) and copies the library in when given.
    void AddModule(int mID, const QString &mFilename, int mCatID = 1, int mActive = 1,
                   const QString &mCaption = QStringLiteral("Testmodul"));
    // Copies a test library (build/testmodules/<name>.so) into moduledir.
    void InstallLibrary(const QString &mName);

    zentrive::TzentriveConnections Registry() const { return FRegistry; }
    kz::TkzConnectionPtr Db() const { return FDb; }
    zentrive::host::TRegistryServices &Services() { return *FServices; }
    // A main window over the fixture (created on first use).
    zentrive::host::TformMain &Main();
    void ResetMain();

    // Errors the main window showed.
    QStringList Errors() const { return FErrors; }

    static QString TestModulesDir();
    static bool LibraryMapped(const QString &mFileName);

private:
    TempProgramFolder FFolder;
    kz::TkzConnectionPtr FDb;
    zentrive::TzentriveConnections FRegistry;
    std::unique_ptr<zentrive::host::TRegistryServices> FServices;
    std::unique_ptr<zentrive::host::TformMain> FMain;
    QStringList FErrors;
};

// The module's counters and settings as it reports them in its configuration JSON.
QJsonObject ModuleState(const zentrive::IzentriveModulePtr &mModule);

} // namespace zt::test
