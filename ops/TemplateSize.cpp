/*
 * Turns the module's announced sizes and a record's length into template sizes and checks them
 * against the template and packet buffers. PlanRecord builds on CanSendTemplate and RecordSize,
 * and FitsBulkRecord builds on RecordSize; all of them read the session's model and the template
 * size in force.
 */
#include "ops/TemplateSize.h"

#include <algorithm>

#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "protocol/Session.h"

namespace ops {

namespace {

constexpr long kKt63aTemplateSize = 496; // a KT63A's Read Template announces a size of its own

} // namespace

bool IsHoldableTemplateSize(long size)
{
    // The + 2 is the record's two bytes beyond the template. A negative size, which an
    // announcement below 4 gives, is refused.
    return size >= 0 && size + 2 <= static_cast<long>(TEMPLATE_BUF_SIZE);
}

long ReceivedTemplateSize(const ModuleSession& session, std::uint16_t code, std::uint16_t announced)
{
    if (code == CMD_READ_TEMPLATE)
        return session.strDeviceName == "KT63A" ? kKt63aTemplateSize : long(announced) - 4;
    return long(announced) - 2;
}

bool CanSendTemplate(const ModuleSession& session, std::uint16_t code, long size)
{
    if (!IsHoldableTemplateSize(size))
        return false;
    long len = 0; // LEN of the data packets
    switch (code) {
    case CMD_WRITE_TEMPLATE:
        if (session.IsPlx()) {
            // Slice k is read from the template buffer at k * 498 while k * 498 < size.
            const long slices = size == 0 ? 1 : (size + PLX_SLICE_BYTES - 1) / PLX_SLICE_BYTES;
            if (slices * PLX_SLICE_BYTES > static_cast<long>(TEMPLATE_BUF_SIZE))
                return false;
            len = PLX_SLICE_BYTES + 2;
        } else {
            len = size + 4; // template number, then the record
        }
        break;
    case CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        len = size + 2; // the record alone
        break;
    case CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP:
        len = size + 4; // index, then the record
        break;
    default:
        return false;
    }
    return len <= MAX_DATA_PACKET_LEN;
}

RecordPlan PlanRecord(const ModuleSession& session, std::uint16_t code, std::size_t length,
                      bool second)
{
    RecordPlan plan;
    // Only a PLX first record sets its own size: length 600 gives templateSize 598 and a shortest
    // of 3, so at least one template byte. Otherwise the session's size stands.
    const bool sizedByRecord = session.IsPlx() && !second;
    plan.shortest = sizedByRecord ? 3u : RecordSize(session);
    plan.templateSize = sizedByRecord ? static_cast<long>(length) - 2 : session.nTemplateSize;
    if (length > TEMPLATE_BUF_SIZE)
        plan.fit = RecordFit::TooLong;
    else if (length < plan.shortest)
        plan.fit = RecordFit::TooShort;
    else if (!CanSendTemplate(session, code, plan.templateSize))
        plan.fit = RecordFit::Unsendable;
    return plan;
}

std::size_t RecordSize(const ModuleSession& session)
{
    // A negative template size counts as 0, which gives a record of 2 bytes.
    return static_cast<std::size_t>(std::max(session.nTemplateSize, 0)) + 2u;
}

bool FitsBulkRecord(const ModuleSession& session, std::size_t length)
{
    return length >= RecordSize(session) && length <= TEMPLATE_BUF_SIZE;
}

} // namespace ops
