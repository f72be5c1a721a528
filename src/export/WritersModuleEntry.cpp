// The entry point of the writers module, the one symbol it exports; linked
// straight into the program where the writers are not a module.
#include "export/WritersModule.h"

#include <QtGlobal>

#ifdef TARNWELL_WRITERS_AS_MODULE
#define TARNWELL_WRITERS_ENTRY Q_DECL_EXPORT
#else
#define TARNWELL_WRITERS_ENTRY
#endif

namespace {

const exporting::WritersModule kModule{exporting::detail::buildSchoolXlsx, exporting::detail::buildTeacherCalendar,
                                    exporting::detail::buildTableXlsx};

} // namespace

extern "C" TARNWELL_WRITERS_ENTRY const exporting::WritersModule *tarnwell_writers_module(int version)
{
    return version == exporting::kWritersModuleVersion ? &kModule : nullptr;
}
