/*
 * Makes the context its own trace, so each drawing call becomes a log line, and measures text with
 * the fixed measurer.
 */
#include "platform/graphics/RecordingContext.h"

namespace platform {

CRecordingContext::CRecordingContext(CSize2D p_sizeDevice) : CGraphicsContext(p_sizeDevice)
{
    SetTrace(this);
    SetTextMeasurer(&m_measurer);
}

std::string CRecordingContext::LogText() const
{
    std::string str;
    for (const std::string& strLine : m_astrLog) {
        str += strLine;
        str += '\n';
    }
    return str;
}

}  // namespace platform
