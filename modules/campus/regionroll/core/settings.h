// regionroll's installation settings, kept in [Campus] of the settings file:
//   PostalCodeServiceRoot  base address of the postal-code REST service
//   StatisticsOfficeRoot   web root of the statistics office (municipality directory archives)
//   ApplicationYear        year of the applicants listed (a whole number, 2024 unless set)
#pragma once

#include <QString>

namespace regionroll {

inline constexpr const char *cSettingsSection = "Campus";
inline constexpr int cApplicationYearDefault = 2024;

class TRegionSettings
{
public:
    TRegionSettings() = delete;
    static QString PostalCodeServiceRoot();
    static QString StatisticsOfficeRoot();
    // Raises with a German message when the setting is not a whole number.
    static int ApplicationYear();
    // A service root must be https; plain http is accepted for the loopback host only.
    // Raises with a German message naming mWhat otherwise.
    static QString CheckedServiceRoot(const QString &mRoot, const QString &mWhat);
    // Where downloads and unpacked files go: $XDG_DATA_HOME/zentrive/<module>/Temp (0700).
    static QString WorkingFolder(const QString &mModuleName);
};

} // namespace regionroll
