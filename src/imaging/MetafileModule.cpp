// The metafile module's entry point, and the texts of its failures.
#include "base/LazyModule.h"
#include "imaging/MetafileRenderers.h"

namespace umbravue::imaging {

QString damagedMetafileText()
{
    return QStringLiteral("Метафайл повреждён или не читается");
}

}  // namespace umbravue::imaging

UMBRAVUE_MODULE_ENTRY const void* umbravueMetafileRenderers()
{
    static const umbravue::imaging::MetafileRenderers Renderers{umbravue::imaging::renderWmf,
                                                                umbravue::imaging::renderEmf};
    return &Renderers;
}
