#pragma once

// Registers the program's QML types: "Themes" 1.0 first, since both row
// components of the window import it, then "com.virtual.vdi" 1.0.
void registerQmlTypes();
