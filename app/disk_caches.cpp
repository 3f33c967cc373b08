#include "disk_caches.h"

#include <QCoreApplication>

void keepCachesOffDisk()
{
    // Qt's own cache of linked shader programs, under the cache folder; it
    // keeps them for every driver that hands out program binaries.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache, true);
    // The QML engine reads this once, when it compiles its first document.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    // Mesa's drivers keep a cache of their own, in the cache folder or, when
    // none is set, under the home of the account rather than $HOME. They read
    // this when the window's OpenGL context is made. Whoever set it knowingly
    // keeps the choice.
    if (!qEnvironmentVariableIsSet("MESA_SHADER_CACHE_DISABLE"))
        qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}
