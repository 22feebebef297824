// One template at a time between the module and the caller's memory.
#include "kelvane/module.hpp"

#include "Call.h"
#include "ParamCheck.h"
#include "ops/TemplateSize.h"
#include "ops/Templates.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"

namespace kelvane {

namespace {

// A record goes out whole or not at all, as the command line sends a template file: exactly the
// record of this model (where the record decides the size, on a PLX model, one it can take).
void CheckRecord(const ModuleSession& session, std::size_t length)
{
    const ops::RecordPlan plan = ops::PlanRecord(session, CMD_WRITE_TEMPLATE, length);
    const std::string model = " (" + session.strDeviceName + ")";
    std::size_t expected = plan.shortest;
    switch (plan.fit) {
    case ops::RecordFit::Ok:
        expected = static_cast<std::size_t>(plan.templateSize) + 2;
        if (length == expected)
            return;
        break;
    case ops::RecordFit::TooShort:
        break;
    case ops::RecordFit::TooLong:
        expected = TEMPLATE_BUF_SIZE;
        break;
    case ops::RecordFit::Unsendable:
        throw RefusedError("A template of " + std::to_string(plan.templateSize) +
                               " bytes is too large to send to this module" + model + ".",
                           RESULT_INVALID_PARAMETER);
    }
    throw RefusedError("The template record is " + std::to_string(length) +
                           (length == 1 ? " byte" : " bytes") + " long; this module" + model + " takes " +
                           std::to_string(expected) + " bytes. Nothing was written.",
                       RESULT_INVALID_PARAMETER);
}

} // namespace

std::vector<std::uint8_t> Module::read_template(int slot)
{
    detail::Call call(m_impl.get(), false);
    detail::CheckSlot(call.Session(), slot);
    ops::TemplateRecord record;
    const ops::Answer answer = ops::ReadTemplate(call.Session(), slot, &record);
    if (!answer.Ok())
        call.Fail(answer);
    call.Finish();
    return record;
}

void Module::write_template(int slot, const std::vector<std::uint8_t>& record)
{
    detail::Call call(m_impl.get(), false);
    detail::CheckSlot(call.Session(), slot);
    CheckRecord(call.Session(), record.size());
    const ops::Answer answer = ops::WriteTemplate(call.Session(), slot, record);
    if (!answer.Ok())
        call.Fail(answer);
    call.Finish();
}

} // namespace kelvane
