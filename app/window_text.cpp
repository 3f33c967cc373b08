/*
 * Cuts text to windowTextUnits units, one fewer when the cut would split a surrogate pair.
 */
#include "window_text.h"

QString windowText(const QString &text)
{
    if (text.size() <= windowTextUnits)
        return text;
    int cut = windowTextUnits;
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut);
}
