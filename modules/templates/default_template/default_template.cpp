// library default_template;
// The library's one export and its start-up log line.
#include "zentrive.module.main.h"

#include "Common/log/kzlog.h"

ZENTRIVE_MODULE(zentrive_module::TzentriveModuleMain)

namespace {
void startUpLog()
{
    kz::TkzLog::Send(QStringLiteral("Module: default_template"));
}
const bool gStartUpLogged = (startUpLog(), true);
} // namespace
