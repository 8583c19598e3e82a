#include "views/QwtTimeScaleDraw.h"

#include "views/TimeAxisFormat.h"

QwtTimeScaleDraw::QwtTimeScaleDraw(const QString &format) : m_format(format) {}

QwtTimeScaleDraw::~QwtTimeScaleDraw() = default;

void QwtTimeScaleDraw::setFormat(const QString &format)
{
    if (format == m_format)
        return;
    m_format = format;
    invalidateCache();
}

void QwtTimeScaleDraw::setBaseDateTime(const QDate &date, const QTime &time)
{
    m_baseDateTime.setTime(time);
    m_baseDateTime.setDate(date);
    invalidateCache();
}

void QwtTimeScaleDraw::setTimestampMode(bool on)
{
    if (on == m_timestampMode)
        return;
    m_timestampMode = on;
    invalidateCache();
}

QwtText QwtTimeScaleDraw::label(double v) const
{
    return QwtText(TimeAxisFormat::label(m_format, v, m_timestampMode, m_baseDateTime));
}
