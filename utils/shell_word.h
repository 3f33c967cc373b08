#pragma once

#include <QString>

// Quotes `value` as one literal shell word: the shell hands every character of
// it, quotes, dollar signs, back quotes and blanks included, unchanged to the
// called program. Every value spliced into a command line goes through here.
QString shellWord(const QString &value);
