// A library that looks like a module but does not export CreateZentriveModule.
#include <QString>

__attribute__((visibility("default"))) QString noexportName()
{
    return QStringLiteral("noexport");
}
