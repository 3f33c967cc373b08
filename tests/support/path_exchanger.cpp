#include "path_exchanger.h"

#include <QFile>

#include <fcntl.h>
#include <stdio.h>

PathExchanger::PathExchanger(const QString &first, const QString &second)
{
    m_thread = std::thread([this, a = QFile::encodeName(first), b = QFile::encodeName(second)] {
        while (!m_stop) {
            if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) != 0) {
                m_exchanges = -1;
                return;
            }
            ++m_exchanges;
        }
    });
}

PathExchanger::~PathExchanger()
{
    m_stop = true;
    m_thread.join();
}

int PathExchanger::exchanges() const
{
    return m_exchanges;
}
