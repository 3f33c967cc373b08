#pragma once

#include <QByteArray>
#include <QVariant>

// The value that QSettings keeps for an INI value of the form @Variant(...) or
// @DateTime(...), when the payload (the bytes after the opening parenthesis)
// holds one value of a scalar type: a number, a bool, a character, a text, a
// byte array, a URL, a UUID, a date, a time, or a date and time in local time,
// UTC or at an offset. QSettings writes those types it has no plain form for
// (a port kept as quint16, a float, a QUrl) this way.
//
// The type, the null flag and a type's name are read here; only a value of
// one of those types is then read, by Qt's own stream reading of that type.
// The payload never reaches Qt's variant loader, which builds whatever the
// bytes describe and recurses without limit (see IniGroup). Every other
// payload (containers, geometry, colours, a date and time in a named time
// zone, a type Qt does not know) gives an invalid QVariant: no text.
QVariant decodeScalarPayload(const QByteArray &payload, bool dateTimeForm);
