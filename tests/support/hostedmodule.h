// A module library of the build run by the real host: a host fixture whose folder is the
// program folder while the object lives, the library copied from the build's moduledir and
// registered in its own category, then activated in the main window.
#pragma once

#include "tests/support/hostfixture.h"

#include <QString>

class QWidget;

namespace zt::test {

class THostedModule
{
public:
    struct TEntry
    {
        int ID;
        QString Library;
        int CatID;
        QString Category;
        QString Caption;
    };
    explicit THostedModule(TEntry mEntry);
    ~THostedModule();

    // Copies the library into moduledir and registers its category and module row; with
    // mShipped, that file below data/<library>/ must have come with the program folder.
    // Fatal failures: call through ASSERT_NO_FATAL_FAILURE.
    void Install(const QString &mShipped = QString());
    // Registers the campus test database as the active "db:mysql:p7:test".
    void AddCampusDatabase();
    // Activates the module in the main window: Module and Form are set, the form sits in the window.
    void Activate();
    // Drops Module and Form, then frees the module in the host (which frees only what nobody holds).
    void Free();

    zentrive::host::TformMain &Main() { return Fixture.Main(); }
    int ID() const { return FEntry.ID; }

    // The folder of ZT_SHOT_DIR (empty when no pictures are wanted).
    static QString ShotDir();
    // With ZT_SHOT_DIR set: lets the main window paint and saves it as <ZT_SHOT_DIR>/<mFile>.
    void SaveShot(const QString &mFile);

    THostFixture Fixture;
    zentrive::IzentriveModulePtr Module;
    QWidget *Form = nullptr;

private:
    TEntry FEntry;
};

// Lets queued events run mTimes times (paint, layout, queued slots).
void pumpEvents(int mTimes = 20);

} // namespace zt::test
