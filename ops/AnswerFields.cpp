/*
 * Builds the named, locale-independent facts that scripts read from an answer. The three factories
 * each make one field kind. AnswerFields takes the fields from the answer's command catalog row,
 * and for a refusal it adds the module's result code.
 */
#include "ops/AnswerFields.h"

#include "ops/Catalog.h"
#include "protocol/Commands.h"

namespace ops {

AnswerField AnswerField::Of(std::string name, long value)
{
    AnswerField field;
    field.name = std::move(name);
    field.number = value;
    return field;
}

AnswerField AnswerField::FlagOf(std::string name, bool value)
{
    AnswerField field;
    field.name = std::move(name);
    field.kind = Kind::Flag;
    field.flag = value;
    return field;
}

AnswerField AnswerField::TextOf(std::string name, std::string value)
{
    AnswerField field;
    field.name = std::move(name);
    field.kind = Kind::Text;
    field.text = std::move(value);
    return field;
}

std::string FirmwareVersion(const Answer& answer)
{
    // The low byte is the major number and the high byte is the minor number: wDat 0x0102 gives
    // "2.1".
    return std::to_string(answer.wDat & 0xFF) + "." + std::to_string(answer.wDat >> 8);
}

std::vector<AnswerField> AnswerFields(const Answer& answer)
{
    std::vector<AnswerField> fields;
    // Only final answers carry facts. Any other outcome yields an empty list without looking up
    // the command.
    if (answer.outcome != Outcome::Done && answer.outcome != Outcome::Refused)
        return fields;
    if (const CatalogRow* row = CommandRowOfCode(answer.wCode))
        fields = row->fields(answer);
    if (answer.outcome == Outcome::Done)
        return fields;
    // Refusals append the result code after the row's own fields, and add the clashing template
    // number only for a duplicated-ID refusal.
    fields.push_back(AnswerField::Of("result_code", answer.wDat));
    if (answer.wDat == RESULT_DUPLICATED_ID)
        fields.push_back(AnswerField::Of("duplicate_template_no", answer.wDat2));
    return fields;
}

} // namespace ops
