// The value table as the main window uses it: reset, refresh with the new samples,
// time base, headers and active channels.
#include "app/VelmoraGUI.h"
#include "views/ValueTable.h"

void VelmoraGUI::resetValueTable()
{
    // Every reset follows a replacement or an in-place rewrite of the logged series (clear,
    // unit, offsets, file) or a new time format: the curves take in the series again too.
    m_graphs->rebuildCurveData();
    m_valueTable->resetTable(1, m_session.temperatureUnit(), m_extChannelName[0], m_extChannelName[1]);
}

void VelmoraGUI::refreshValueTable()
{
    m_valueTable->addRows(m_fileDataShown, m_activeChannelMask);
}

void VelmoraGUI::setValueTableTimeBase(const QDate &date, const QTime &time, int timeMode)
{
    m_valueTable->setTimeBase(date, time, timeMode);
}

void VelmoraGUI::setValueTableHeaders()
{
    m_valueTable->setHeaders(m_session.temperatureUnit(), m_extChannelName[0], m_extChannelName[1]);
}

void VelmoraGUI::setValueTableActiveChannels(int mask)
{
    m_valueTable->setActiveMask(mask);
}
