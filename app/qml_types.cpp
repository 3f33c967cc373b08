/*
 * Makes the four C++ types creatable from QML; it must run before the engine loads the main
 * document, as main() does.
 */
#include "qml_types.h"

#include "disk.h"
#include "hexmir.h"
#include "server_info.h"
#include "theme_object.h"

#include <QtQml>

void registerQmlTypes()
{
    qmlRegisterType<ThemeObject>("Themes", 1, 0, "Themes");
    qmlRegisterType<Hexmir>("com.virtual.vdi", 1, 0, "Hexmir");
    qmlRegisterType<Disk>("com.virtual.vdi", 1, 0, "Disk");
    qmlRegisterType<ServerInfo>("com.virtual.vdi", 1, 0, "ServerInfo");
}
