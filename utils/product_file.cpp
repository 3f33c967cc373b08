/*
 * Reads the product file with the small-file size limit and returns "productname" from its
 * "commoninfo" group.
 */
#include "product_file.h"

#include "ini_group.h"
#include "small_file.h"

QString productNameIn(const QString &path)
{
    // A failed read leaves the content null, so parsing finds no key and the name is empty.
    return IniGroup::parse(readSmallFile(path, smallFileLimit).content, QStringLiteral("commoninfo"),
                           IniGroup::TextCodec::None)
        .value(QStringLiteral("productname"));
}
