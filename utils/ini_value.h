#pragma once

#include <QString>
#include <QVariant>

// The value QSettings keeps for the text of an INI value (quotes and escapes
// already read): the text itself, or what its @-form stands for. The forms
// whose payload QSettings hands to Qt's variant loader are read only when
// they hold one scalar value (decodeScalarPayload); any other gives an
// invalid QVariant, as do the geometry forms, which hold no text.
QVariant iniValue(const QString &text);
