// What every campus module's main class shares: descriptor and view, the form created once
// on the host's first request, the start-up in Init, and the form base with the campus
// database, the campus web root and a German message in place of data when Pq7 is missing.
#pragma once

#include "framework/base/zentrivemodulebase.h"
#include "framework/forms/formmodulebase.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

class QLabel;

namespace kz {
class IkzDataset;
using IkzDatasetPtr = std::shared_ptr<IkzDataset>;
} // namespace kz

namespace zentrive::campus {

struct TCampusModuleInfo
{
    qint32 ID = 0;
    qint32 CategoryID = 0;
    QString Caption;
};

class TzentriveCampusModule : public TzentriveModuleP7
{
public:
    explicit TzentriveCampusModule(const TCampusModuleInfo &mInfo);
    ~TzentriveCampusModule() override;

    // Base Init, then the module's own start-up.
    IzentriveModulePtr Init() override;
    void FreeEveryThing() override;

protected:
    // Creates the form on the first call, then returns the same one.
    QWidget *GetConfigForm() override;
    // The module's TformConfigForm, created with this module.
    virtual QWidget *CreateConfigForm() = 0;
    // The module's part of Init.
    virtual void StartUp() {}
    QPointer<QWidget> FConfigForm;
};

// The file name (without folder and extension) and size of the library this code is linked into.
QString CampusLibraryName();
qint64 CampusLibrarySize();

class TformCampusP7 : public TformModuleP7
{
    Q_OBJECT
public:
    explicit TformCampusP7(IzentriveModuleP7 *mModule);

    // The campus web root from the settings file.
    QString CampusWebRoot() const;
    // The Pq7 database, or none with the German message shown (no active row, or not reachable).
    kz::TkzConnectionPtr CampusDB();
    // An SQL file of the module's data folder with "&where" replaced by the program's own
    // filter text, opened on the campus database; none (message shown) without one, or when a
    // "#name#" placeholder is left in the text.
    kz::IkzDatasetPtr OpenCampusSql(const QString &mFilename, const QString &mWhere = QString());
    // An SQL file of the module's data folder whose "#name#" placeholders become bound
    // parameters (placeholder, value), opened on the campus database with debug logging; a
    // placeholder left in the text is refused before anything is sent. None (message shown)
    // on any failure.
    kz::IkzDatasetPtr OpenCampusSqlBound(const QString &mFilename, const QList<QPair<QString, QVariant>> &mBinds);
    void ShowMessage(const QString &mText);
    void ClearMessage();
    QString MessageText() const;

    QLabel *MessageLabel = nullptr;
};

// The message shown without an active campus connection.
extern const char *const cNoCampusConnection;

} // namespace zentrive::campus
