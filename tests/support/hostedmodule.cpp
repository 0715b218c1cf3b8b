/*
 * Runs one built module library inside the real host window. The constructor redirects the program
 * directory to a THostFixture folder. Install copies the library into moduledir, checks an
 * optional shipped data file and adds its category and module rows. AddCampusDatabase registers
 * the campus database as the active "db:mysql:p7:test". Activate opens the module in the main
 * window and exposes Module and Form, which Free releases before the host frees the module.
 * Install and Activate report through gtest assertions, so callers wrap them in
 * ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/support/hostedmodule.h"

#include "tests/support/campustestbed.h"

#include "Common/path/kzpath.h"
#include "host/tmain.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QWidget>
#include <gtest/gtest.h>

namespace zt::test {

// Fixture is declared before FEntry, so the host fixture and its folder already exist when the
// body points the program directory at them.
THostedModule::THostedModule(TEntry mEntry) : FEntry(std::move(mEntry))
{
    kz::TkzPath::SetProgramDirForTests(Fixture.Folder());
}

THostedModule::~THostedModule()
{
    kz::TkzPath::SetProgramDirForTests(QString());
}

void THostedModule::Install(const QString &mShipped)
{
    const QString lFile = QStringLiteral("moduledir/") + FEntry.Library + QStringLiteral(".so");
    QFile::remove(Fixture.File(lFile));
    // An ASSERT here only returns from Install, so the caller must check for a fatal failure
    // before going on.
    ASSERT_TRUE(zt::test::copyFile(binDir() + QLatin1Char('/') + lFile, Fixture.File(lFile))) << lFile.toStdString();
    if (!mShipped.isEmpty()) {
        const QString lData = QStringLiteral("data/") + FEntry.Library + QLatin1Char('/') + mShipped;
        ASSERT_TRUE(QFileInfo::exists(Fixture.File(lData))) << lData.toStdString();
    }
    QSqlQuery lQuery(Fixture.Db()->database());
    lQuery.prepare(QStringLiteral("INSERT INTO categories (id, caption, active) VALUES (:id, :caption, 1)"));
    lQuery.bindValue(QStringLiteral(":id"), FEntry.CatID);
    lQuery.bindValue(QStringLiteral(":caption"), FEntry.Category);
    ASSERT_TRUE(lQuery.exec());
    // The module row is added as active (1) in the category just inserted.
    Fixture.AddModule(FEntry.ID, FEntry.Library, FEntry.CatID, 1, FEntry.Caption);
}

void THostedModule::AddCampusDatabase()
{
    // This settings row gets no explicit id, so the database assigns one.
    Fixture.Exec(QStringLiteral("INSERT INTO settings (short, caption, settingstype, data, active) "
                                "VALUES ('db:mysql:p7:test', 'Pq7 Test', 'db', '{}', 1)"));
    Fixture.Registry()->Add(QStringLiteral("db:mysql:p7:test"),
                            campusHolder(QStringLiteral("db:mysql:p7:test"), campusConnection()));
}

void THostedModule::Activate()
{
    zentrive::host::TformMain &lMain = Main();
    lMain.ActivateModule(FEntry.ID);
    // The module is taken from the window's list, so Module shares the instance the host holds.
    Module = lMain.ModuleList().value(FEntry.ID);
    ASSERT_NE(Module, nullptr);
    Form = Module->ConfigForm();
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->window(), &lMain);
}

void THostedModule::Free()
{
    // The test's references are dropped first, so the host's free is not kept from releasing the
    // module by Module.
    Form = nullptr;
    Module.reset();
    zentrive::host::TMain::FreeModuleByID(Main(), FEntry.ID);
    EXPECT_FALSE(Main().ModuleList().contains(FEntry.ID));
}

QString THostedModule::ShotDir()
{
    return QString::fromLocal8Bit(qgetenv("ZT_SHOT_DIR"));
}

void THostedModule::SaveShot(const QString &mFile)
{
    const QString lDir = ShotDir();
    if (lDir.isEmpty())
        return;
    // Events are pumped before the grab so the saved picture shows the latest paint and layout.
    pumpEvents();
    EXPECT_TRUE(Main().grab().save(lDir + QLatin1Char('/') + mFile)) << mFile.toStdString();
}

void pumpEvents(int mTimes)
{
    for (int i = 0; i < mTimes; ++i)
        QApplication::processEvents();
}

} // namespace zt::test
