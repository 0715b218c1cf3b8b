// Installation settings of the module framework, kept in [Settings] of the settings file:
//   CampusWebRoot      base address of the campus web interface (page links, popup menus)
//   DocumentationRoot  scheme and host of the documentation site (help buttons of module forms)
#pragma once

#include "framework/frameworkexport.h"

#include <QString>

namespace zentrive {

inline constexpr const char *cCampusWebRootKey = "CampusWebRoot";
inline constexpr const char *cCampusWebRootDefault = "https://campus.example.org";
inline constexpr const char *cDocumentationRootKey = "DocumentationRoot";
inline constexpr const char *cDocumentationRootDefault = "https://doku.example.org";

class ZT_FRAMEWORK_EXPORT TzentriveSettings
{
public:
    TzentriveSettings() = delete;
    static QString CampusWebRoot();
    static QString DocumentationRoot();
};

} // namespace zentrive
